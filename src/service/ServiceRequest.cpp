/*
 * Builds requests to the service: make() takes an already parsed URL and attaches the three fixed
 * headers through applyHeaders(), while isServiceAddress() decides beforehand whether a served
 * address may receive them.
 */
#include "ServiceRequest.h"

namespace ServiceRequest {

const char userAgent[] = "Mozilla Firefox";
const char authToken[] = "ZK0HZD7ZPTJ1JLN0PIN9USB5AAV9YB3DGG1ZJ9VOOE2ZFJ0DKM";

void applyHeaders(QNetworkRequest &request)
{
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("User-Agent"), QByteArray(userAgent));
    request.setRawHeader(QByteArrayLiteral("Auth-Token"), QByteArray(authToken));
}

QNetworkRequest make(const QUrl &url)
{
    QNetworkRequest request(url);
    applyHeaders(request);
    return request;
}

bool isServiceAddress(const QUrl &url)
{
    // A relative address, a file URL or plain http fails here.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace ServiceRequest
