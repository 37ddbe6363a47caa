// When a code host that refuses requests for now will take them again: its Retry-After (seconds,
// or an HTTP date), else its X-RateLimit-Reset (seconds since 1970), measured against the answer's
// own Date when it has one, so that a wrong clock here does not matter. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// An HTTP date in any of the three forms that answers may carry (RFC 9110): "Sun, 06 Nov 1994
// 08:49:37 GMT", the obsolete "Sunday, 06-Nov-94 08:49:37 GMT" and asctime's "Sun Nov  6 08:49:37
// 1994"; seconds since 1970 (UTC). nullopt for anything else, an impossible date included.
std::optional<int64_t> httpDate(std::string_view s);

// Seconds from the answer until the host takes requests again, from the values of the headers
// Retry-After, X-RateLimit-Reset and Date ("" for a header that was not there); now is this
// computer's clock (seconds since 1970), used when the answer has no readable Date. nullopt when
// neither header says. Never negative: a time already past is 0.
std::optional<int64_t> retryIn(std::string_view retryAfter, std::string_view rateReset, std::string_view date,
                               int64_t now);
