// The AI providers a user can choose, under the intelligence's namespace (the library's
// `ai::Provider`).
#pragma once

#include "library/ai_provider.h"

namespace intel {

using Provider = ai::Provider;
using ai::parse_provider;
using ai::provider_name;

}  // namespace intel
