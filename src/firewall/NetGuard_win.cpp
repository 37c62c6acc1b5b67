/*
 * Applies the kill switch on Windows by turning the filter descriptions from WfpFilters::build
 * into WFP filters inside the client's sublayer. block() opens an engine session and a
 * transaction, makes sure the provider and sublayer exist, deletes every filter already in the
 * sublayer, adds the new ones and commits. Any failure returns early, and the Transaction
 * destructor aborts, so the previous filters stay in force. lift() removes the filters, the
 * sublayer and the provider the same way, and state() reports blocked whenever the sublayer holds
 * any filter. setDns always fails here, restoreDns always succeeds, and openVpnArguments supplies
 * OpenVPN's flag instead.
 */
#include "NetGuard.h"

#include "WfpFilters.h"

#include <QLoggingCategory>

// The order matters: winsock2.h before windows.h, both before the rest.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <fwpmu.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include <vector>

Q_LOGGING_CATEGORY(lcGuard, "velmora.tunnel.guard")

// The kill switch through the Windows Filtering Platform: a provider and a
// sublayer of the client's own hold persistent filters, so the block
// outlives the client if it dies. Every change is one transaction. DNS is
// OpenVPN's own work on Windows (the client adds block-outside-dns).
namespace {

// The client's own provider and sublayer; fixed so that a later run finds
// what an earlier one left.
const GUID providerKey = {0xa2e6f0e5, 0x48df, 0x47c1, {0x83, 0x86, 0xe3, 0x6d, 0xfe, 0x9b, 0x66, 0xcd}};
const GUID sublayerKey = {0xa2bda3f1, 0x035d, 0x479a, {0xb6, 0xa5, 0x93, 0x0d, 0x64, 0xfc, 0xdd, 0x25}};

// The platform's own layer and condition keys (not all MinGW headers carry
// them).
const GUID layerConnectV4 = {0xc38d57d1, 0x05a7, 0x4c33, {0x90, 0x4f, 0x7f, 0xbc, 0xee, 0xe6, 0x0e, 0x82}};
const GUID layerConnectV6 = {0x4a72393b, 0x319f, 0x44bc, {0x84, 0xc3, 0xba, 0x54, 0xdc, 0xb3, 0xb6, 0xb4}};
const GUID layerAcceptV4 = {0xe1cd9fe7, 0xf4b5, 0x4273, {0x96, 0xc0, 0x59, 0x2e, 0x48, 0x7b, 0x86, 0x50}};
const GUID layerAcceptV6 = {0xa3b42c97, 0x9f04, 0x4672, {0xb8, 0x7e, 0xce, 0xe9, 0xc4, 0x83, 0x25, 0x7f}};
const GUID conditionFlags = {0x632ce23b, 0x5167, 0x435c, {0x86, 0xd7, 0xe9, 0x03, 0x68, 0x4a, 0xa8, 0x0c}};
const GUID conditionLocalInterface = {0x4cd62a49, 0x59c3, 0x4969, {0xb7, 0xf3, 0xbd, 0xa5, 0xd3, 0x28, 0x90, 0xa4}};
const GUID conditionRemoteAddress = {0xb235ae9a, 0x1d64, 0x49b8, {0xa4, 0x4c, 0x5f, 0xf3, 0xd9, 0x09, 0x50, 0x45}};
const GUID conditionRemotePort = {0xc35a604d, 0xd22b, 0x4e1a, {0x91, 0xb4, 0x68, 0xf6, 0x74, 0xee, 0x67, 0x4b}};
const GUID conditionLocalPort = {0x0c1ba1af, 0x5765, 0x453f, {0xaf, 0x22, 0xa8, 0xf7, 0x91, 0xac, 0x77, 0x5b}};
const GUID conditionProtocol = {0x3971ef2b, 0x623e, 0x4f9a, {0x8c, 0xb1, 0x6e, 0x79, 0xb8, 0x06, 0xb9, 0xa7}};

const UINT32 persistent = 0x00000001; // the same bit for providers, sublayers and filters

// Not const, because the display data takes a non-const wide-character pointer.
wchar_t displayName[] = L"velmora kill switch";

// Maps each layer to its key; any value outside the four enumerators falls back to the IPv4
// connect layer.
const GUID &layerKey(WfpFilters::Layer layer)
{
    switch (layer) {
    case WfpFilters::Layer::ConnectV4:
        return layerConnectV4;
    case WfpFilters::Layer::ConnectV6:
        return layerConnectV6;
    case WfpFilters::Layer::AcceptV4:
        return layerAcceptV4;
    case WfpFilters::Layer::AcceptV6:
        return layerAcceptV6;
    }
    return layerConnectV4;
}

// True, with the code logged in hex, for any result other than ERROR_SUCCESS, so callers read "if
// (failed(...)) return false".
bool failed(const char *what, DWORD result)
{
    if (result == ERROR_SUCCESS)
        return false;
    qCWarning(lcGuard) << what << "failed:" << Qt::hex << result;
    return true;
}

// An engine handle closed on every road out.
class Engine
{
public:
    // Opens a local engine session with Windows authentication. On failure the handle is reset to
    // null, which every caller checks before use.
    Engine()
    {
        FWPM_SESSION0 session;
        ZeroMemory(&session, sizeof(session));
        // Not dynamic: what this session adds stays when it closes.
        if (failed("FwpmEngineOpen0", FwpmEngineOpen0(nullptr, RPC_C_AUTHN_WINNT, nullptr, &session, &handle)))
            handle = nullptr;
    }
    ~Engine()
    {
        if (handle)
            FwpmEngineClose0(handle);
    }
    // No copies, so the handle is closed exactly once.
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    HANDLE handle = nullptr;
};

// A transaction aborted unless committed.
class Transaction
{
public:
    explicit Transaction(HANDLE engine)
        : engine(engine)
    {
        // open is true only when the transaction began, so the destructor aborts only a
        // transaction that exists.
        open = !failed("FwpmTransactionBegin0", FwpmTransactionBegin0(engine, 0));
    }
    ~Transaction()
    {
        if (open)
            FwpmTransactionAbort0(engine);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool commit()
    {
        if (!open)
            return false;
        // Cleared before committing, so a commit that fails is not followed by an abort in the
        // destructor.
        open = false;
        return !failed("FwpmTransactionCommit0", FwpmTransactionCommit0(engine));
    }

    bool open = false;

private:
    HANDLE engine;
};

// The keys of the filters in the client's sublayer; false when they could
// not be read.
bool ownFilters(HANDLE engine, std::vector<GUID> *keys)
{
    HANDLE enumHandle = nullptr;
    // A null template enumerates every filter in the engine; the sublayer test below keeps only
    // the client's own.
    if (failed("FwpmFilterCreateEnumHandle0", FwpmFilterCreateEnumHandle0(engine, nullptr, &enumHandle)))
        return false;
    bool ok = true;
    for (;;) {
        FWPM_FILTER0 **entries = nullptr;
        UINT32 count = 0;
        // Reads pages of up to 256 entries. 300 filters come as 256 and then 44, and the short
        // page ends the loop.
        if (failed("FwpmFilterEnum0", FwpmFilterEnum0(engine, enumHandle, 256, &entries, &count))) {
            ok = false;
            break;
        }
        for (UINT32 i = 0; i < count; ++i) {
            if (IsEqualGUID(entries[i]->subLayerKey, sublayerKey))
                keys->push_back(entries[i]->filterKey);
        }
        // Each page is freed before the next request, including a short last page.
        if (entries)
            FwpmFreeMemory0(reinterpret_cast<void **>(&entries));
        if (count < 256)
            break;
    }
    // The enumeration handle is destroyed whether or not reading failed.
    FwpmFilterDestroyEnumHandle0(engine, enumHandle);
    return ok;
}

bool deleteOwnFilters(HANDLE engine)
{
    std::vector<GUID> keys;
    // All keys are gathered first, so the enumeration has ended and its handle is gone before
    // anything is deleted.
    if (!ownFilters(engine, &keys))
        return false;
    // The first failed delete stops here; the caller's transaction then aborts, and the filters
    // already deleted come back.
    for (const GUID &key : keys) {
        if (failed("FwpmFilterDeleteByKey0", FwpmFilterDeleteByKey0(engine, &key)))
            return false;
    }
    return true;
}

bool ensureProviderAndSublayer(HANDLE engine)
{
    FWPM_PROVIDER0 *existingProvider = nullptr;
    // An existing provider, such as one a persistent earlier run left, is reused; only the copy
    // returned by the lookup is freed.
    if (FwpmProviderGetByKey0(engine, &providerKey, &existingProvider) == ERROR_SUCCESS) {
        FwpmFreeMemory0(reinterpret_cast<void **>(&existingProvider));
    } else {
        FWPM_PROVIDER0 provider;
        ZeroMemory(&provider, sizeof(provider));
        provider.providerKey = providerKey;
        provider.displayData.name = displayName;
        provider.flags = persistent;
        if (failed("FwpmProviderAdd0", FwpmProviderAdd0(engine, &provider, nullptr)))
            return false;
    }
    FWPM_SUBLAYER0 *existingSublayer = nullptr;
    // The same for the sublayer: when it exists there is nothing more to add.
    if (FwpmSubLayerGetByKey0(engine, &sublayerKey, &existingSublayer) == ERROR_SUCCESS) {
        FwpmFreeMemory0(reinterpret_cast<void **>(&existingSublayer));
        return true;
    }
    FWPM_SUBLAYER0 sublayer;
    ZeroMemory(&sublayer, sizeof(sublayer));
    sublayer.subLayerKey = sublayerKey;
    sublayer.displayData.name = displayName;
    sublayer.flags = persistent;
    // The struct takes a non-const pointer; the key itself is only read.
    sublayer.providerKey = const_cast<GUID *>(&providerKey);
    sublayer.weight = 0xffff; // looked at before the system's own
    return !failed("FwpmSubLayerAdd0", FwpmSubLayerAdd0(engine, &sublayer, nullptr));
}

bool addFilter(HANDLE engine, const WfpFilters::Filter &filter)
{
    // IPv6 layers need the remote address as a 16-byte array, IPv4 layers as a 32-bit number.
    const bool v6 = filter.layer == WfpFilters::Layer::ConnectV6 || filter.layer == WfpFilters::Layer::AcceptV6;
    // The value vectors have the same size as the conditions and are indexed by the same i, so
    // each condition points at its own slot. They are never resized, so those pointers hold until
    // FwpmFilterAdd0 returns.
    std::vector<FWPM_FILTER_CONDITION0> conditions(filter.conditions.size());
    // The values conditions point to; FwpmFilterAdd0 copies them.
    std::vector<UINT64> luids(filter.conditions.size());
    std::vector<FWP_BYTE_ARRAY16> addresses(filter.conditions.size());
    for (size_t i = 0; i < filter.conditions.size(); ++i) {
        const WfpFilters::Condition &from = filter.conditions[i];
        FWPM_FILTER_CONDITION0 &to = conditions[i];
        ZeroMemory(&to, sizeof(to));
        // Equality is the default match; loopback alone overrides it to test that the flag bit is
        // set.
        to.matchType = FWP_MATCH_EQUAL;
        switch (from.field) {
        case WfpFilters::Field::Loopback:
            to.fieldKey = conditionFlags;
            to.matchType = FWP_MATCH_FLAGS_ALL_SET;
            to.conditionValue.type = FWP_UINT32;
            to.conditionValue.uint32 = FWP_CONDITION_FLAG_IS_LOOPBACK;
            break;
        case WfpFilters::Field::LocalInterface:
            to.fieldKey = conditionLocalInterface;
            // For this field, value carries the interface's LUID.
            luids[i] = from.value;
            to.conditionValue.type = FWP_UINT64;
            to.conditionValue.uint64 = &luids[i];
            break;
        case WfpFilters::Field::RemoteAddress:
            to.fieldKey = conditionRemoteAddress;
            if (v6) {
                // An address that does not parse in the layer's family fails this filter, and with
                // it the whole block.
                if (inet_pton(AF_INET6, from.address.c_str(), addresses[i].byteArray16) != 1)
                    return false;
                to.conditionValue.type = FWP_BYTE_ARRAY16_TYPE;
                to.conditionValue.byteArray16 = &addresses[i];
            } else {
                in_addr address;
                if (inet_pton(AF_INET, from.address.c_str(), &address) != 1)
                    return false;
                to.conditionValue.type = FWP_UINT32;
                // The 32-bit condition value takes the IPv4 address in host byte order, hence
                // ntohl.
                to.conditionValue.uint32 = ntohl(address.s_addr);
            }
            break;
        case WfpFilters::Field::RemotePort:
        case WfpFilters::Field::LocalPort:
            to.fieldKey = from.field == WfpFilters::Field::RemotePort ? conditionRemotePort : conditionLocalPort;
            to.conditionValue.type = FWP_UINT16;
            // The port is narrowed to 16 bits; validSession has already limited it to 1..65535.
            to.conditionValue.uint16 = UINT16(from.value);
            break;
        case WfpFilters::Field::Protocol:
            to.fieldKey = conditionProtocol;
            to.conditionValue.type = FWP_UINT8;
            // The protocol number is narrowed to 8 bits.
            to.conditionValue.uint8 = UINT8(from.value);
            break;
        }
    }

    FWPM_FILTER0 native;
    ZeroMemory(&native, sizeof(native));
    native.displayData.name = displayName;
    native.flags = persistent;
    native.providerKey = const_cast<GUID *>(&providerKey);
    native.layerKey = layerKey(filter.layer);
    native.subLayerKey = sublayerKey;
    native.weight.type = FWP_UINT8;
    native.weight.uint8 = filter.weight;
    native.numFilterConditions = UINT32(conditions.size());
    // With no conditions, the filter applies to all traffic at its layer.
    native.filterCondition = conditions.empty() ? nullptr : conditions.data();
    native.action.type = filter.action == WfpFilters::Action::Permit ? FWP_ACTION_PERMIT : FWP_ACTION_BLOCK;
    UINT64 id = 0;
    return !failed("FwpmFilterAdd0", FwpmFilterAdd0(engine, &native, nullptr, &id));
}

bool aliasLuid(const QString &alias, NET_LUID *luid)
{
    // Empty aliases and ones longer than 255 characters are refused before the system conversion
    // is asked.
    if (alias.isEmpty() || alias.size() > 255)
        return false;
    const std::wstring name = alias.toStdWString();
    return ConvertInterfaceAliasToLuid(name.c_str(), luid) == NO_ERROR;
}

} // namespace

namespace NetGuard {

// No helper program is used on Windows.
QString helperPath()
{
    return QString();
}

bool block(const GuardRules::Session &session)
{
    // The server facts are taken whole; a named tunnel device is resolved to its LUID, and only
    // then is the state TunnelUp.
    WfpFilters::Session facts;
    facts.server = session;
    WfpFilters::State state = WfpFilters::State::Blocking;
    if (!session.tunnelDevice.empty()) {
        NET_LUID luid;
        // An alias the system does not know fails the block before the engine is opened, so
        // nothing changes.
        if (!aliasLuid(QString::fromStdString(session.tunnelDevice), &luid))
            return false;
        facts.tunnelLuid = luid.Value;
        state = WfpFilters::State::TunnelUp;
    }
    const std::vector<WfpFilters::Filter> filters = WfpFilters::build(facts, state);
    if (filters.empty())
        return false;

    Engine engine;
    if (!engine.handle)
        return false;
    // Declared after the engine, so on every early return the transaction is aborted before the
    // engine handle is closed.
    Transaction transaction(engine.handle);
    // Provider and sublayer are ensured, the old filters deleted and the new ones added in one
    // transaction, so a failure at any step leaves the previous block in place.
    if (!transaction.open || !ensureProviderAndSublayer(engine.handle) || !deleteOwnFilters(engine.handle))
        return false;
    for (const WfpFilters::Filter &filter : filters) {
        if (!addFilter(engine.handle, filter))
            return false;
    }
    return transaction.commit();
}

bool lift()
{
    Engine engine;
    if (!engine.handle)
        return false;
    Transaction transaction(engine.handle);
    if (!transaction.open || !deleteOwnFilters(engine.handle))
        return false;
    // The sublayer and provider go too; there are none to delete when no
    // block was ever made.
    const DWORD sublayer = FwpmSubLayerDeleteByKey0(engine.handle, &sublayerKey);
    // Not-found counts as success, so lifting with no block in place still commits.
    if (sublayer != DWORD(FWP_E_SUBLAYER_NOT_FOUND) && failed("FwpmSubLayerDeleteByKey0", sublayer))
        return false;
    // The sublayer goes before the provider it names.
    const DWORD provider = FwpmProviderDeleteByKey0(engine.handle, &providerKey);
    if (provider != DWORD(FWP_E_PROVIDER_NOT_FOUND) && failed("FwpmProviderDeleteByKey0", provider))
        return false;
    return transaction.commit();
}

bool setDns(const QString &, const QStringList &)
{
    return false;
}

bool restoreDns()
{
    return true;
}

// Only blocked is ever set; dnsChanged stays false. An engine that cannot be opened, or filters
// that cannot be read, report no block.
State state()
{
    State result;
    Engine engine;
    std::vector<GUID> keys;
    if (engine.handle && ownFilters(engine.handle, &keys))
        result.blocked = !keys.empty();
    return result;
}

QStringList openVpnArguments(bool setDns)
{
    // The flag is passed only when DNS protection is asked for.
    return setDns ? QStringList {QStringLiteral("--block-outside-dns")} : QStringList();
}

bool isTunnelDevice(const QString &device)
{
    // OpenVPN names its adapter by alias; one that is hardware (the
    // physical link) is never let through.
    MIB_IF_ROW2 row;
    ZeroMemory(&row, sizeof(row));
    // The row is zeroed, its LUID filled from the alias, and GetIfEntry2 then reads the interface
    // by that LUID; an unknown alias or a failed read gives false.
    if (!aliasLuid(device, &row.InterfaceLuid) || GetIfEntry2(&row) != NO_ERROR)
        return false;
    return !row.InterfaceAndOperStatusFlags.HardwareInterface;
}

} // namespace NetGuard
