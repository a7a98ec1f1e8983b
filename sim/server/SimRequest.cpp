/*
 * Holds the lookups on a parsed request and the builders for common answers. The request side
 * scans the header list or hands the query, body or cookie line to PairValue; the response side
 * fills in status and body and adds its headers through AddHeader.
 */
#include "sim/server/SimServer.h"
#include "sim/server/TextTools.h"

namespace corvanta::sim {

std::string SimRequest::HeaderValue(std::string_view name) const {
    for (const Header& header : headers) {
        if (EqualsIgnoreCase(header.name, name)) return header.value;
    }
    return {};
}

std::vector<std::string> SimRequest::HeaderValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const Header& header : headers) {
        if (EqualsIgnoreCase(header.name, name)) values.push_back(header.value);
    }
    return values;
}

std::string SimRequest::QueryParam(std::string_view name) const { return PairValue(query, '&', name, true); }

std::string SimRequest::FormParam(std::string_view name) const { return PairValue(body, '&', name, true); }

std::string SimRequest::Cookie(std::string_view name) const {
    // An empty value counts as not found and the search moves on: with the header lines "a=" and
    // "a=1" the result is "1".
    for (const std::string& line : HeaderValues("Cookie")) {
        std::string value = PairValue(line, ';', name, false);
        if (!value.empty()) return value;
    }
    return {};
}

namespace {

SimResponse Typed(std::string body, int status, const char* contentType) {
    SimResponse response;
    response.status = status;
    response.body = std::move(body);
    response.AddHeader("Content-Type", contentType);
    return response;
}

}  // namespace

SimResponse SimResponse::Json(std::string body, int status) {
    return Typed(std::move(body), status, "application/json;charset=UTF-8");
}

SimResponse SimResponse::Html(std::string body, int status) {
    return Typed(std::move(body), status, "text/html;charset=UTF-8");
}

SimResponse SimResponse::Redirect(std::string location, int status) {
    SimResponse response;
    response.status = status;
    // The body stays empty, so SerializeResponse sends "Content-Length: 0" with it.
    response.AddHeader("Location", std::move(location));
    return response;
}

SimResponse& SimResponse::AddHeader(std::string name, std::string value) {
    // Appends without looking for the same name, so repeated headers such as Set-Cookie can stand
    // side by side.
    headers.push_back(Header{std::move(name), std::move(value)});
    return *this;
}

}  // namespace corvanta::sim
