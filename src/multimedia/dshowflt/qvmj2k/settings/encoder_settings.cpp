/*
 * Keeps the encoder's settings as one 16-byte binary value under the current user's registry key,
 * and puts the defaults in place of a value that is absent, of another size or not valid.
 */
#include "src/multimedia/dshowflt/qvmj2k/settings/encoder_settings.h"

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/common/registration/categories.h"

namespace {

constexpr char kOptionsValue[] = "Options";

}  // namespace

EncoderSettings LoadOptions() {
    EncoderOptions options;
    DWORD size = sizeof options;
    const LSTATUS status = RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, kOptionsValue,
                                        RRF_RT_ANY | RRF_NOEXPAND, nullptr, &options, &size);
    if (status != ERROR_SUCCESS || size != sizeof options) return {};
    // The stored record begins with W and the settings begin with the ratio, so the fields are
    // matched one by one; a plain memory copy would swap the two.
    const EncoderSettings stored{options.CompressionRatio, options.QualityLevel, options.W,
                                 options.Tag};
    return stored.IsValid() ? stored : EncoderSettings{};
}

void SaveOptions(const EncoderSettings& settings) {
    const EncoderOptions options{settings.W, settings.QualityLevel, settings.CompressionRatio,
                                 settings.Tag};
    UniqueKey key;
    if (RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, key.Put()) != ERROR_SUCCESS) return;
    RegSetValueExA(key.Get(), kOptionsValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&options),
                   sizeof options);
}
