// Property lists in their XML form, as particle editors write them.
//
// A document is `<plist>` holding one value: <dict> (alternating <key> and
// value), <array>, <string>, <integer>, <real>, <true/>, <false/>, <data>
// (base64, kept as text, never decoded) and <date> (kept as text).
//
// The parser is meant for files from outside the program: it never loads a
// DTD, never fetches anything over the network, refuses documents that
// declare or use entities of their own (the five built-in ones and character
// references are fine), refuses input over `kMaxPlistBytes` and values nested
// deeper than `kMaxPlistDepth`. Whatever the input, it returns a value or
// nullopt; it never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

inline constexpr std::size_t kMaxPlistBytes = 8u * 1024u * 1024u;
// The outermost value counts as depth 1.
inline constexpr int kMaxPlistDepth = 64;

class PlistValue {
  public:
    enum class Type { String, Integer, Real, Boolean, Data, Date, Array, Dict };

    // An empty string.
    PlistValue() = default;
    static PlistValue string(std::string text);
    static PlistValue integer(int64_t value);
    static PlistValue real(double value);
    static PlistValue boolean(bool value);
    // `base64` is the element's text with white space removed.
    static PlistValue data(std::string base64);
    static PlistValue date(std::string text);
    static PlistValue array();
    static PlistValue dict();

    Type type() const { return type_; }
    bool isString() const { return type_ == Type::String; }
    bool isInteger() const { return type_ == Type::Integer; }
    bool isReal() const { return type_ == Type::Real; }
    bool isBoolean() const { return type_ == Type::Boolean; }
    bool isData() const { return type_ == Type::Data; }
    bool isDate() const { return type_ == Type::Date; }
    bool isArray() const { return type_ == Type::Array; }
    bool isDict() const { return type_ == Type::Dict; }

    // The text of a string, data or date value; empty for the other types.
    const std::string& text() const { return text_; }
    // Value of an integer (a real is truncated towards zero and clamped); 0 otherwise.
    int64_t asInteger() const;
    // Value of a real or integer; 0 otherwise.
    double asReal() const;
    // Value of a boolean; false otherwise.
    bool asBool() const { return type_ == Type::Boolean && bool_; }

    // The value read as a number: an integer, a real, a boolean (0 or 1), or
    // a string that holds nothing but a decimal number. Editors are not always
    // careful about <integer> versus <real>, so readers of settings use this.
    std::optional<double> number() const;

    // Array items, or a dict's values in document order; empty otherwise.
    const std::vector<PlistValue>& items() const { return items_; }
    // Number of array items or dict entries.
    std::size_t size() const { return items_.size(); }
    // Appends to an array; does nothing on other types.
    void append(PlistValue value);

    // A dict's keys in document order (parallel to items()); empty otherwise.
    const std::vector<std::string>& keys() const { return keys_; }
    // The value stored under `key` in a dict, or nullptr.
    const PlistValue* find(std::string_view key) const;
    // Stores into a dict; a key already present takes the new value in its
    // old place. Does nothing on other types.
    void set(std::string key, PlistValue value);

    bool operator==(const PlistValue& other) const;

  private:
    Type type_ = Type::String;
    std::string text_;
    int64_t int_ = 0;
    double real_ = 0;
    bool bool_ = false;
    std::vector<PlistValue> items_;
    std::vector<std::string> keys_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

// Parses an XML property list. On failure returns nullopt and, when `error`
// is given, stores a one-line reason ("line 3: ..." where a line is known).
std::optional<PlistValue> parsePlist(std::string_view xml, std::string* error = nullptr);

// Reads and parses a file; a missing, unreadable or oversized file fails too.
std::optional<PlistValue> parsePlistFile(const std::string& path, std::string* error = nullptr);

} // namespace eng
