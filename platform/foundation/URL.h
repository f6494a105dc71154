#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// An absolute or relative URL reference, kept as the text it was made from.
class URL {
 public:
  // A URL when `text` is a valid URL reference: only URL characters, every
  // "%" followed by two hex digits, at most one "#", no blank. Otherwise none.
  static std::optional<URL> fromString(std::string_view text);
  // The file URL ("file://" + percent-encoded absolute path) of a local path.
  static URL fileURL(const std::filesystem::path& path);

  const std::string& absoluteString() const { return text_; }
  std::string scheme() const;  // lower-cased; empty for a relative reference
  std::string host() const;
  std::string path() const;               // still percent-encoded
  std::string query() const;              // without "?"; empty when there is none
  std::string lastPathComponent() const;  // percent-decoded
  bool isFileURL() const { return scheme() == "file"; }
  // The local path of a file URL, percent-decoded.
  std::filesystem::path filePath() const;
  // This URL with `component` percent-encoded and appended to its path after
  // "/". Whatever the component holds, the result is the same kind of URL
  // (same scheme and host) and its last path component reads back as given.
  URL appendingPathComponent(std::string_view component) const;

  // `text` with every byte outside the unreserved set percent-encoded, for
  // use as one query value.
  static std::string percentEncodedQueryValue(std::string_view text);

  bool operator==(const URL& other) const = default;

 private:
  explicit URL(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace foundation
