#pragma once
// The system clipboard for text: plain text (UTF-8) and data of the
// program's own formats, named by MIME type. Without a clipboard (no GUI
// application) every call does nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// Replaces the clipboard's contents with `text` as text/plain and, when
// `mimeType` is not empty, `data` under that type. False without a clipboard.
bool SetClipboardText(std::string_view text, std::string_view mimeType = {}, std::span<const uint8_t> data = {});
// The data of `mimeType` on the clipboard, or nothing.
std::optional<std::vector<uint8_t>> ClipboardData(std::string_view mimeType);
// The clipboard's plain text, or nothing.
std::optional<std::string> ClipboardText();

}  // namespace quill
