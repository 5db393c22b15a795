#pragma once
// A small strict JSON reader for the tests, so that a test can tell that talvo-users' JSON
// Lines really are JSON and read the values back. It refuses what RFC 8259 refuses (bare
// control characters in strings, stray commas, unquoted keys, trailing text); of what it
// allows, numbers with exponents and escapes beyond ASCII are left out, which the program
// never writes.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvo::testing {

struct JsonValue;
using JsonObject = std::map<std::string, JsonValue>;
using JsonArray = std::vector<JsonValue>;

struct JsonValue {
  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> value;

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(value); }
  double number() const { return std::get<double>(value); }
  const std::string& text() const { return std::get<std::string>(value); }
  const JsonObject& object() const { return std::get<JsonObject>(value); }
  const JsonArray& array() const { return std::get<JsonArray>(value); }
  const JsonValue& operator[](const std::string& key) const { return object().at(key); }
};

class JsonReader {
 public:
  // The value that text holds, all of it; nullopt when it is not valid JSON.
  static std::optional<JsonValue> parse(std::string_view text) {
    JsonReader reader(text);
    std::optional<JsonValue> value = reader.value();
    reader.space();
    if (!value || reader.at_ != text.size()) return std::nullopt;
    return value;
  }

 private:
  explicit JsonReader(std::string_view text) : text_(text) {}

  void space() {
    while (at_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
      ++at_;
  }
  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  std::optional<JsonValue> value() {
    space();
    char c = peek();
    if (take("null")) return JsonValue{nullptr};
    if (take("true")) return JsonValue{true};
    if (take("false")) return JsonValue{false};
    if (c == '"') {
      auto s = string();
      if (!s) return std::nullopt;
      return JsonValue{*s};
    }
    if (c == '[') return array();
    if (c == '{') return object();
    return number();
  }

  std::optional<JsonValue> number() {
    std::size_t start = at_;
    take("-");
    if (take("0")) {
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9') ++at_;
    } else {
      return std::nullopt;
    }
    if (take(".")) {
      if (!(peek() >= '0' && peek() <= '9')) return std::nullopt;
      while (peek() >= '0' && peek() <= '9') ++at_;
    }
    return JsonValue{std::stod(std::string(text_.substr(start, at_ - start)))};
  }

  std::optional<std::string> string() {
    ++at_;  // the opening quote
    std::string s;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return s;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;  // must be escaped
      if (c != '\\') {
        s += c;
        continue;
      }
      char e = peek();
      ++at_;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          s += e;
          break;
        case 'n':
          s += '\n';
          break;
        case 't':
          s += '\t';
          break;
        case 'r':
          s += '\r';
          break;
        case 'b':
          s += '\b';
          break;
        case 'f':
          s += '\f';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return std::nullopt;
          unsigned code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
          at_ += 4;
          if (code >= 0x80) return std::nullopt;  // the tests need no more than ASCII escapes
          s += char(code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<JsonValue> array() {
    ++at_;
    JsonArray items;
    space();
    if (take("]")) return JsonValue{items};
    while (true) {
      auto item = value();
      if (!item) return std::nullopt;
      items.push_back(*item);
      space();
      if (take("]")) return JsonValue{items};
      if (!take(",")) return std::nullopt;
    }
  }

  std::optional<JsonValue> object() {
    ++at_;
    JsonObject members;
    space();
    if (take("}")) return JsonValue{members};
    while (true) {
      space();
      if (peek() != '"') return std::nullopt;
      auto key = string();
      space();
      if (!key || !take(":")) return std::nullopt;
      auto item = value();
      if (!item) return std::nullopt;
      members[*key] = *item;
      space();
      if (take("}")) return JsonValue{members};
      if (!take(",")) return std::nullopt;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace talvo::testing
