// velmora-netguard: the one privileged piece of the kill switch and the
// VPN's DNS servers on Linux. It takes no path, program or rule text from
// its caller, only a command word and the few values each command needs,
// each checked; it changes nothing but the "inet velmora" nftables table
// and the system's DNS servers (systemd-resolved's settings of the tunnel
// link, or /etc/resolv.conf, whose old text it keeps and puts back).
//
//   velmora-netguard block udp|tcp ADDRESS PORT [DEVICE]
//   velmora-netguard lift
//   velmora-netguard dns DEVICE ADDRESS [ADDRESS [ADDRESS]]
//   velmora-netguard dns-restore
//   velmora-netguard status           prints "blocked" and/or "dns"
//
// Exit codes: 0 done, 1 the change failed, 2 refused (bad arguments).
// In the package only the velmora group may run it (mode 0750), and it
// holds cap_net_admin and cap_dac_override as file capabilities; the kernel
// then runs it in secure mode (no LD_PRELOAD, no ptrace by the caller).
#include "GuardRules.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int exitFailed = 1;
const int exitRefused = 2;

const char *const stateDir = "/run/velmora-netguard";
const char *const savedResolvConf = "/run/velmora-netguard/resolv.conf.saved";
const char *const resolvedLink = "/run/velmora-netguard/resolved-link";
const char *const resolvConf = "/etc/resolv.conf";
const char *const resolvedSocket = "/run/systemd/resolve/io.systemd.Resolve";

int refuse(const char *why)
{
    std::fprintf(stderr, "velmora-netguard: refused: %s\n", why);
    return exitRefused;
}

int fail(const char *what)
{
    std::fprintf(stderr, "velmora-netguard: %s failed: %s\n", what, std::strerror(errno));
    return exitFailed;
}

const char *firstExisting(const std::vector<const char *> &paths)
{
    for (const char *path : paths) {
        if (::access(path, X_OK) == 0)
            return path;
    }
    return nullptr;
}

// Lets a started program use cap_net_admin when this one holds it as a
// file capability (the kernel does not pass file capabilities on).
void passNetAdmin()
{
    if (::geteuid() == 0)
        return;
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].inheritable |= 1u << CAP_NET_ADMIN;
    if (::syscall(SYS_capset, &header, data) != 0)
        return;
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_NET_ADMIN, 0, 0);
}

// Runs PROGRAM with ARGUMENTS and an empty environment, INPUT on its
// standard input; true when it exits with 0.
bool run(const char *program, const std::vector<std::string> &arguments, const std::string &input = std::string(),
         bool quiet = false)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::dup2(pipeFds[0], 0);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 1);
            if (quiet)
                ::dup2(null, 2);
        }
        passNetAdmin();
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program));
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        char *envp[] = {nullptr};
        ::execve(program, argv.data(), envp);
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    const char *data = input.data();
    size_t left = input.size();
    while (left > 0) {
        const ssize_t written = ::write(pipeFds[1], data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= size_t(written);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && left == 0;
}

const char *nftProgram()
{
    return firstExisting({"/usr/sbin/nft", "/sbin/nft"});
}

int applyNft(const std::string &script)
{
    const char *nft = nftProgram();
    if (!nft) {
        errno = ENOENT;
        return fail("finding nft");
    }
    if (!run(nft, {"-f", "-"}, script)) {
        errno = EIO;
        return fail("nft");
    }
    return 0;
}

bool tableExists()
{
    const char *nft = nftProgram();
    return nft && run(nft, {"list", "table", "inet", "velmora"}, std::string(), true);
}

// The folder of the saved DNS state: root's own, nobody else may enter.
bool openStateDir()
{
    if (::mkdir(stateDir, 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    if (::lstat(stateDir, &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != 0 || (info.st_mode & 077) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

bool readFile(const char *path, std::string *text, int flags = 0)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        text->append(buffer, size_t(got));
        if (text->size() > 1024 * 1024) {
            ::close(fd);
            errno = EFBIG;
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, const std::string &text)
{
    const char *data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= size_t(written);
    }
    return ::fsync(fd) == 0 || errno == EINVAL;
}

// A new file of ours in the state folder, never through a link.
bool writeNewStateFile(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, text);
    ::close(fd);
    if (!ok)
        ::unlink(path);
    return ok;
}

// /etc/resolv.conf is rewritten in place: it may be a file bound over it
// (a container, a network namespace) that cannot be replaced by renaming.
bool writeResolvConf(const std::string &text)
{
    const int fd = ::open(resolvConf, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, text);
    ::close(fd);
    return ok;
}

bool resolvedRuns()
{
    struct stat info = {};
    return ::stat(resolvedSocket, &info) == 0 && S_ISSOCK(info.st_mode) && firstExisting({"/usr/bin/resolvectl"});
}

int setDns(const std::string &device, const std::vector<std::string> &servers)
{
    if (!openStateDir())
        return fail("preparing the state folder");
    if (resolvedRuns()) {
        // Only the tunnel link changes; systemd-resolved forgets it with
        // the link, and "revert" puts it back before that.
        ::unlink(resolvedLink);
        if (!writeNewStateFile(resolvedLink, device))
            return fail("saving the link");
        std::vector<std::string> dnsArguments = {"dns", device};
        dnsArguments.insert(dnsArguments.end(), servers.begin(), servers.end());
        const char *resolvectl = "/usr/bin/resolvectl";
        if (!run(resolvectl, dnsArguments) || !run(resolvectl, {"domain", device, "~."})
            || !run(resolvectl, {"default-route", device, "yes"})) {
            errno = EIO;
            return fail("resolvectl");
        }
        return 0;
    }
    // The text from before the first change of a session is the one put
    // back, however often the servers change in between.
    struct stat info = {};
    if (::lstat(savedResolvConf, &info) != 0) {
        std::string original;
        if (!readFile(resolvConf, &original) && errno != ENOENT)
            return fail("reading /etc/resolv.conf");
        if (!writeNewStateFile(savedResolvConf, original))
            return fail("saving /etc/resolv.conf");
    }
    std::string text = "# Written by velmora while connected; put back on disconnect.\n";
    for (const std::string &server : servers)
        text += "nameserver " + server + "\n";
    if (!writeResolvConf(text))
        return fail("writing /etc/resolv.conf");
    return 0;
}

int restoreDns()
{
    struct stat info = {};
    if (::lstat(stateDir, &info) != 0)
        return 0;
    if (!openStateDir())
        return fail("opening the state folder");
    std::string device;
    if (readFile(resolvedLink, &device, O_NOFOLLOW)) {
        if (GuardRules::validDevice(device) && resolvedRuns())
            run("/usr/bin/resolvectl", {"revert", device}, std::string(), true);
        ::unlink(resolvedLink);
    }
    std::string saved;
    if (!readFile(savedResolvConf, &saved, O_NOFOLLOW))
        return errno == ENOENT ? 0 : fail("reading the saved /etc/resolv.conf");
    if (!writeResolvConf(saved))
        return fail("restoring /etc/resolv.conf");
    ::unlink(savedResolvConf);
    return 0;
}

bool dnsChanged()
{
    struct stat info = {};
    return ::lstat(savedResolvConf, &info) == 0 || ::lstat(resolvedLink, &info) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    ::clearenv();
    ::umask(077);
    if (argc < 2)
        return refuse("no command");
    const std::string command = argv[1];
    std::vector<std::string> values(argv + 2, argv + argc);

    if (command == "block") {
        if (values.size() != 3 && values.size() != 4)
            return refuse("block takes udp|tcp ADDRESS PORT [DEVICE]");
        GuardRules::Session session;
        if (!GuardRules::parseTransport(values[0], &session.transport))
            return refuse("the protocol is not udp or tcp");
        session.serverAddress = values[1];
        if (GuardRules::addressFamily(session.serverAddress) == 0)
            return refuse("the server is not an IP address");
        session.port = GuardRules::parsePort(values[2]);
        if (session.port < 0)
            return refuse("the port is not a number from 1 to 65535");
        if (values.size() == 4) {
            if (!GuardRules::validDevice(values[3]))
                return refuse("the device is not an interface name");
            session.tunnelDevice = values[3];
        }
        return applyNft(GuardRules::blockScript(session));
    }
    if (command == "lift") {
        if (!values.empty())
            return refuse("lift takes nothing");
        return applyNft(GuardRules::liftScript());
    }
    if (command == "dns") {
        if (values.size() < 2 || values.size() > 4)
            return refuse("dns takes DEVICE and one to three addresses");
        if (!GuardRules::validDevice(values[0]))
            return refuse("the device is not an interface name");
        const std::vector<std::string> servers(values.begin() + 1, values.end());
        for (const std::string &server : servers) {
            if (GuardRules::addressFamily(server) == 0)
                return refuse("a DNS server is not an IP address");
        }
        return setDns(values[0], servers);
    }
    if (command == "dns-restore") {
        if (!values.empty())
            return refuse("dns-restore takes nothing");
        return restoreDns();
    }
    if (command == "status") {
        if (!values.empty())
            return refuse("status takes nothing");
        if (tableExists())
            std::puts("blocked");
        if (dnsChanged())
            std::puts("dns");
        return 0;
    }
    return refuse("unknown command");
}
