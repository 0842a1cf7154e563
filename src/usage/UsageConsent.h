#pragma once

#include <QString>

#include <optional>

namespace vantora {

class Defaults;

// Whether the user lets usage counts be shared, kept under "shareUsage".
// A value type over the three states, so the states read as
// UsageConsent::yes and switch statements see the plain enumeration.
class UsageConsent
{
public:
    enum Value { notAsked, yes, no };

    constexpr UsageConsent(Value value)
        : value_(value)
    {
    }
    constexpr operator Value() const { return value_; }

    // The stored state; notAsked when nothing or an unknown value is stored.
    static UsageConsent current(const Defaults& defaults);
    // Stores the state; anything but yes deletes every stored count.
    static void set(Defaults& defaults, UsageConsent consent);

private:
    Value value_;
};

QString rawValue(UsageConsent consent);

// Exact, case-sensitive match on the raw values.
std::optional<UsageConsent> usageConsentFromRawValue(const QString& text);

} // namespace vantora
