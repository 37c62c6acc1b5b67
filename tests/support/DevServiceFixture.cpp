/*
 * Owns a development service that is started at construction and stopped at destruction, keeping
 * whether the start succeeded and, if not, the service's error for the test to report.
 */
#include "DevServiceFixture.h"

#include "BuildConfig.h"
#include "TestSupport.h"

#include <QSslCertificate>
#include <QSslConfiguration>

DevServiceFixture::DevServiceFixture(const DevService::Options &options)
    : service(options)
{
    // "localhost" is 127.0.0.1 here; ::1 is bound too where free, for systems
    // that resolve it there first.
    running = service.start({QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, 0);
    if (!running)
        problem = service.lastError();
}

DevServiceFixture::~DevServiceFixture()
{
    service.stop();
}

DevService::Options DevServiceFixture::untrustedOptions()
{
    DevService::Options options = DevService::defaultOptions();
    options.certFile = TestSupport::devCertDir() + QStringLiteral("/untrusted.crt");
    options.keyFile = TestSupport::devCertDir() + QStringLiteral("/untrusted.key");
    return options;
}

QString DevServiceFixture::caFile()
{
    return TestSupport::devCertDir() + QStringLiteral("/ca.crt");
}

void DevServiceFixture::trustDevelopmentCa()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The build's extra CA certificates are appended to the current list rather than replacing it,
    // so the system CAs stay trusted too; only TLS configurations taken from the default after
    // this call include them.
    tls.setCaCertificates(tls.caCertificates() + QSslCertificate::fromData(BuildConfig::extraCaCertificates()));
    QSslConfiguration::setDefaultConfiguration(tls);
}

QString DevServiceFixture::baseUrl() const
{
    return QStringLiteral("https://localhost:%1").arg(service.port());
}
