#pragma once
// The work as a JSON manifest, and back. Both stores of the work (the kept
// work folder and the album document) write this manifest beside their
// images; each adds its own "format" name and "version".
//
// Text keeps its bytes, a format index per character and each format once.
// Reading checks every value: a manifest comes from a file, and a file may
// be damaged or made to do harm.
#include <nlohmann/json.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "album/work.h"

namespace quill {

using TJson = nlohmann::json;

// Whether a name read from a manifest names an image of the store: each
// store checks its names against its own rule, so that a manifest never
// reaches outside it.
using TImageNameCheck = std::function<bool(const std::string& name)>;

// The manifest of `work`, stamped with the store's format name and version.
TJson WorkToJson(const TWork& work, std::string_view format, int version);
// The manifest as text (UTF-8; text that is not is replaced, never refused).
std::string ManifestText(const TJson& manifest);

// Parses a manifest of at most kMaxManifestBytes. Raises EWorkDamaged.
inline constexpr size_t kMaxManifestBytes = 256u << 20;
TJson ParseManifest(std::string_view text);
// The version of a manifest of `format`: raises EWorkNewer for one above
// `newest`, EWorkDamaged for another format or a version not in
// [oldest, newest].
int ManifestVersion(const TJson& manifest, std::string_view format, int oldest, int newest);
// What a store allows its manifests: the names of its images, whether
// pages may keep the objects they were made from (a format's versions from
// before pages kept them may not), and whether a page with objects and the
// easel's page may have no image, to be drawn again when read.
struct TManifestRules {
  TImageNameCheck IsImageName;
  bool PagesMayKeepObjects = true;
  bool PagesMayBeDrawn = false;
};

// The work of a manifest whose version ManifestVersion accepted. Raises
// EWorkDamaged, with every value checked.
TWork WorkFromJson(const TJson& manifest, const TManifestRules& rules);

TJson ObjectToJson(const TPxVObject& object);
TPxVObject ObjectFromJson(const TJson& json);
TJson ParamsToJson(const TIOParamsVals& params);
TIOParamsVals ParamsFromJson(const TJson& json);

}  // namespace quill
