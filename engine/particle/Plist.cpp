/*
 * Reads XML property lists into a tree of PlistValue, leaving the XML itself to libxml2.
 * parsePlistFile reads a bounded amount and passes it to parsePlist, which has libxml2 build a
 * document while hooks refuse entity declarations; TreeReader then turns that document into
 * values. A failure at any level gives nullopt and one message, not a partial tree. A dict keeps
 * keys_ and items_ side by side in file order, with index_ mapping a key to its slot, so the three
 * must change together.
 */
#include "engine/particle/Plist.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>

namespace eng {

// ---------------------------------------------------------------------------
// PlistValue

PlistValue PlistValue::string(std::string text) {
    // Each factory sets type_ along with the field that type uses; the accessors look at type_
    // before they read a field.
    PlistValue v;
    v.type_ = Type::String;
    v.text_ = std::move(text);
    return v;
}

PlistValue PlistValue::integer(int64_t value) {
    PlistValue v;
    v.type_ = Type::Integer;
    v.int_ = value;
    return v;
}

PlistValue PlistValue::real(double value) {
    PlistValue v;
    v.type_ = Type::Real;
    v.real_ = value;
    return v;
}

PlistValue PlistValue::boolean(bool value) {
    PlistValue v;
    v.type_ = Type::Boolean;
    v.bool_ = value;
    return v;
}

PlistValue PlistValue::data(std::string base64) {
    PlistValue v;
    v.type_ = Type::Data;
    v.text_ = std::move(base64);
    return v;
}

PlistValue PlistValue::date(std::string text) {
    PlistValue v;
    v.type_ = Type::Date;
    v.text_ = std::move(text);
    return v;
}

PlistValue PlistValue::array() {
    PlistValue v;
    v.type_ = Type::Array;
    return v;
}

PlistValue PlistValue::dict() {
    PlistValue v;
    v.type_ = Type::Dict;
    return v;
}

// Reals are cut toward zero, so -2.7 gives -2. Unlike number(), this does not parse strings: the
// string "12" gives 0.
int64_t PlistValue::asInteger() const {
    if (type_ == Type::Integer) return int_;
    if (type_ == Type::Real) {
        // NaN would fail both comparisons below and reach the cast, which is undefined for it.
        if (std::isnan(real_)) return 0;
        // 2^63 is exactly representable; anything at or past it saturates.
        constexpr double kLimit = 9223372036854775808.0;
        if (real_ >= kLimit) return std::numeric_limits<int64_t>::max();
        // Strictly less, because -2^63 itself fits in an int64_t while +2^63 does not.
        if (real_ < -kLimit) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(real_);
    }
    return 0;
}

double PlistValue::asReal() const {
    if (type_ == Type::Real) return real_;
    // Integers beyond 2^53 in size may be rounded, as a double cannot hold them all.
    if (type_ == Type::Integer) return static_cast<double>(int_);
    return 0;
}

namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Returns a view into the caller's characters, so it is valid only as long as they are.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isXmlSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// from_chars takes no '+' sign; allow one, but not one followed by another sign.
std::string_view withoutPlus(std::string_view s) {
    if (s.empty() || s.front() != '+') return s;
    s.remove_prefix(1);
    // Without this, "+-5" would lose its plus and be read as -5. The empty result makes both
    // callers report a malformed number.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return {};
    return s;
}

// The whole of `s` as a decimal integer (optional sign), or nullopt.
std::optional<int64_t> parseInteger(std::string_view s) {
    s = withoutPlus(trimmed(s));
    if (s.empty()) return std::nullopt;
    int64_t value = 0;
    // from_chars stops at the first character it cannot use, so the end must be compared as well:
    // "12px" and "12.0" are turned down. Values too large for an int64_t come back as an error
    // code.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// The whole of `s` as a real number (decimal, exponent, "inf", "nan"), or nullopt.
std::optional<double> parseReal(std::string_view s) {
    s = withoutPlus(trimmed(s));
    if (s.empty()) return std::nullopt;
    double value = 0;
    // from_chars ignores the locale, so the decimal point is the same everywhere. "inf" and "nan"
    // get through, so callers needing finite values must test for them, as numberAt does.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Out of a double's range counts as malformed too.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<double> PlistValue::number() const {
    switch (type_) {
    case Type::Integer:
        return static_cast<double>(int_);
    case Type::Real:
        return real_;
    case Type::Boolean:
        return bool_ ? 1.0 : 0.0;
    case Type::String:
        // The whole string must be a number: " 0.5 " gives 0.5, while "0x10" stops at the x and
        // gives nullopt.
        return parseReal(text_);
    default:
        return std::nullopt;
    }
}

void PlistValue::append(PlistValue value) {
    // On anything but an array this does nothing, and reports nothing.
    if (type_ == Type::Array) items_.push_back(std::move(value));
}

const PlistValue* PlistValue::find(std::string_view key) const {
    if (type_ != Type::Dict) return nullptr;
    auto it = index_.find(key);
    // The pointer leads into items_, so do not keep it across a later set() on the same dict.
    return it == index_.end() ? nullptr : &items_[it->second];
}

void PlistValue::set(std::string key, PlistValue value) {
    if (type_ != Type::Dict) return;
    auto it = index_.find(key);
    if (it != index_.end()) {
        // A repeated key takes the last value but keeps its first place: a=1, b=2, a=3 ends as
        // a=3, b=2.
        items_[it->second] = std::move(value);
        return;
    }
    // The order matters: the size is taken before the push, so it is the new item's slot, and
    // index_ copies the key before keys_ moves it away.
    index_.emplace(key, items_.size());
    keys_.push_back(std::move(key));
    items_.push_back(std::move(value));
}

bool PlistValue::operator==(const PlistValue& o) const {
    // Types must match exactly, so integer 1 and real 1.0 are not equal.
    if (type_ != o.type_) return false;
    switch (type_) {
    case Type::String:
    case Type::Data:
    case Type::Date:
        return text_ == o.text_;
    case Type::Integer:
        return int_ == o.int_;
    case Type::Real:
        return real_ == o.real_;
    case Type::Boolean:
        return bool_ == o.bool_;
    case Type::Array:
        return items_ == o.items_;
    case Type::Dict:
        // Keys are compared in insertion order, so two dicts with the same pairs in a different
        // order are unequal.
        return keys_ == o.keys_ && items_ == o.items_;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

// Per-parse state, hung on the libxml2 context's _private pointer.
struct ParseState {
    std::string firstError;
    bool refused = false; // stopped by one of our own safety hooks
};

// libxml2 hands the hooks its parser context, and parsePlist puts the ParseState there before
// parsing starts.
ParseState* stateOf(void* ctx) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt ? static_cast<ParseState*>(ctxt->_private) : nullptr;
}

// Collects the first error instead of letting libxml2 print it.
void onStructuredError(void* userData, xmlErrorPtr err) {
    ParseState* state = stateOf(userData);
    // Only the first error is kept, as later ones are often just its consequences.
    if (!state || !err || !state->firstError.empty()) return;
    if (err->level < XML_ERR_ERROR) return; // warnings do not fail a document
    std::string message = err->message ? err->message : "malformed XML";
    // libxml2 ends its messages with a newline, which would break up the caller's one-line reason.
    while (!message.empty() && isXmlSpace(message.back()))
        message.pop_back();
    state->firstError = err->line > 0 ? "line " + std::to_string(err->line) + ": " + message : message;
}

// Notes the reason and stops the parser. The first refusal replaces any error noted earlier, so
// the caller learns why the document was turned away; further refusals leave that reason alone.
void refuse(void* ctx, const char* why) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ParseState* state = stateOf(ctx)) {
        if (!state->refused) {
            state->refused = true;
            int line = ctxt && ctxt->input ? ctxt->input->line : 0;
            state->firstError = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
        }
    }
    if (ctxt) xmlStopParser(ctxt);
}

// A property list has no use for entities of its own; refusing their
// declarations closes off both external entities and expansion bombs.
void onEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    refuse(ctx, "entity declarations are not allowed");
}

void onUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
    refuse(ctx, "entity declarations are not allowed");
}

// Never read the external DTD named by the DOCTYPE.
void onExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// Never open anything the document points at.
xmlParserInputPtr onResolveEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}

bool named(const xmlNode* node, const char* name) {
    return xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name)) != 0;
}

std::string nodeName(const xmlNode* node) {
    return node->name ? reinterpret_cast<const char*>(node->name) : "?";
}

bool isBlank(const xmlNode* node) {
    if (!node->content) return true;
    for (const xmlChar* p = node->content; *p; ++p)
        if (!isXmlSpace(static_cast<char>(*p))) return false;
    return true;
}

// Walks the libxml2 tree recursively and builds the matching values. A method that fails has
// already noted the reason through fail(), so its caller only passes the nullopt up. The error
// string belongs to parsePlist and must outlive the reader.
class TreeReader {
  public:
    explicit TreeReader(std::string& error) : error_(error) {}

    std::optional<PlistValue> readDocument(xmlDoc* doc) {
        xmlNode* root = xmlDocGetRootElement(doc);
        if (!root) return fail(nullptr, "document has no root element");
        if (!named(root, "plist")) return fail(root, "root element is <" + nodeName(root) + ">, not <plist>");
        const xmlNode* value = nullptr;
        for (const xmlNode* child = root->children; child; child = child->next) {
            if (!checkFiller(child)) return std::nullopt;
            if (child->type != XML_ELEMENT_NODE) continue;
            if (value) return fail(child, "<plist> holds more than one value");
            value = child;
        }
        if (!value) return fail(root, "<plist> holds no value");
        // The top value counts as depth 1, and each array or dict around a value adds one.
        return readValue(value, 1);
    }

  private:
    // Returns nullopt so that value readers can write `return fail(...)`; checkFiller and leafText
    // have other return types and call it only for the message. The first reason is kept.
    std::optional<PlistValue> fail(const xmlNode* node, const std::string& why) {
        if (error_.empty()) {
            long line = node ? xmlGetLineNo(node) : -1;
            error_ = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
        }
        return std::nullopt;
    }

    // Between values only white space, comments and processing instructions
    // may appear; elements are handled by the caller.
    bool checkFiller(const xmlNode* node) {
        switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            return true;
        case XML_TEXT_NODE:
            if (isBlank(node)) return true;
            fail(node, "stray text");
            return false;
        case XML_ENTITY_REF_NODE:
            fail(node, "entity references are not allowed");
            return false;
        // CDATA lands here, so it is refused between values even when blank, though leafText
        // accepts it inside a leaf.
        default:
            fail(node, "unexpected content");
            return false;
        }
    }

    // The text of a leaf element; fails on child elements or entity references.
    std::optional<std::string> leafText(const xmlNode* node) {
        // A comment or CDATA section splits the text into several nodes, so the pieces are joined:
        // `ab<!-- x -->cd` gives "abcd".
        std::string text;
        for (const xmlNode* child = node->children; child; child = child->next) {
            switch (child->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (child->content) text += reinterpret_cast<const char*>(child->content);
                break;
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
                break;
            case XML_ENTITY_REF_NODE:
                fail(child, "entity references are not allowed");
                return std::nullopt;
            default:
                fail(child, "<" + nodeName(node) + "> may hold only text");
                return std::nullopt;
            }
        }
        return text;
    }

    std::optional<PlistValue> readValue(const xmlNode* node, int depth) {
        // Tested before going deeper, which bounds the recursion, and with it the stack, whatever
        // the document holds.
        if (depth > kMaxPlistDepth)
            return fail(node, "values nested deeper than " + std::to_string(kMaxPlistDepth));
        // Containers must be dealt with before leafText, which fails on any child element.
        if (named(node, "dict")) return readDict(node, depth);
        if (named(node, "array")) return readArray(node, depth);

        auto text = leafText(node);
        if (!text) return std::nullopt;
        if (named(node, "string")) return PlistValue::string(std::move(*text));
        if (named(node, "integer")) {
            // Stricter than number(): `<integer>1.5</integer>` fails the whole document. At most
            // 40 characters of the bad text are quoted, to keep the message short.
            auto v = parseInteger(*text);
            if (!v)
                return fail(node, "<integer> holds \"" + std::string(trimmed(*text).substr(0, 40)) + "\"");
            return PlistValue::integer(*v);
        }
        if (named(node, "real")) {
            auto v = parseReal(*text);
            if (!v) return fail(node, "<real> holds \"" + std::string(trimmed(*text).substr(0, 40)) + "\"");
            return PlistValue::real(*v);
        }
        if (named(node, "true") || named(node, "false")) {
            if (!trimmed(*text).empty()) return fail(node, "<" + nodeName(node) + "> must be empty");
            return PlistValue::boolean(named(node, "true"));
        }
        if (named(node, "data")) {
            // Editors may wrap base64 over many lines; white space is dropped, but the rest is
            // neither decoded nor checked.
            std::string packed;
            packed.reserve(text->size());
            for (char c : *text)
                if (!isXmlSpace(c)) packed += c;
            return PlistValue::data(std::move(packed));
        }
        if (named(node, "date")) return PlistValue::date(std::string(trimmed(*text)));
        // A `<key>` inside an array also ends up here.
        return fail(node, "unknown element <" + nodeName(node) + ">");
    }

    std::optional<PlistValue> readArray(const xmlNode* node, int depth) {
        PlistValue array = PlistValue::array();
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (!checkFiller(child)) return std::nullopt;
            if (child->type != XML_ELEMENT_NODE) continue;
            auto item = readValue(child, depth + 1);
            if (!item) return std::nullopt;
            array.append(std::move(*item));
        }
        return array;
    }

    std::optional<PlistValue> readDict(const xmlNode* node, int depth) {
        PlistValue dict = PlistValue::dict();
        // Tells whose turn it is: null means a key must come next, otherwise the value for `key`.
        // The text alone could not tell, since an empty key is accepted. The node also supplies
        // the line for the error after the loop.
        const xmlNode* pendingKey = nullptr;
        std::string key;
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (!checkFiller(child)) return std::nullopt;
            if (child->type != XML_ELEMENT_NODE) continue;
            if (!pendingKey) {
                if (!named(child, "key"))
                    return fail(child, "<" + nodeName(child) + "> in <dict> without a <key>");
                auto text = leafText(child);
                if (!text) return std::nullopt;
                key = std::move(*text);
                pendingKey = child;
                continue;
            }
            // Two keys in a row: the message names the first, and its line is that of the second.
            if (named(child, "key")) return fail(child, "<key> \"" + key.substr(0, 40) + "\" has no value");
            auto value = readValue(child, depth + 1);
            if (!value) return std::nullopt;
            dict.set(std::move(key), std::move(*value));
            // The string was moved from, so it is put back into a known state.
            key.clear();
            pendingKey = nullptr;
        }
        if (pendingKey) return fail(pendingKey, "<key> \"" + key.substr(0, 40) + "\" has no value");
        return dict;
    }

    std::string& error_;
};

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

} // namespace

std::optional<PlistValue> parsePlist(std::string_view xml, std::string* error) {
    // Comes first because the length is later cast to int for libxml2; kMaxPlistBytes must stay
    // within an int's range.
    if (xml.size() > kMaxPlistBytes) {
        setError(error, "document larger than " + std::to_string(kMaxPlistBytes) + " bytes");
        return std::nullopt;
    }
    if (xml.empty()) {
        setError(error, "empty document");
        return std::nullopt;
    }

    static std::once_flag initOnce;
    // libxml2's global setup has to be finished before several threads parse at once; call_once
    // sees to that.
    std::call_once(initOnce, [] { xmlInitParser(); });

    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size()));
    if (!ctxt) {
        setError(error, "out of memory");
        return std::nullopt;
    }
    // No network, no DTD loading or validation, no entity substitution, and
    // the parser's own size and depth limits left in force (no XML_PARSE_HUGE).
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Set after xmlCtxtUseOptions, which writes these same fields from its flags.
    ctxt->loadsubset = 0;
    ctxt->validate = 0;
    ctxt->replaceEntities = 0;

    ParseState state;
    // The state lives on this stack frame, so the pointer is cleared again before the context is
    // freed.
    ctxt->_private = &state;
    xmlSAXHandlerPtr sax = ctxt->sax;
    // The handler table belongs to this context, so the hooks affect this parse alone.
    sax->serror = onStructuredError;
    sax->entityDecl = onEntityDecl;
    sax->unparsedEntityDecl = onUnparsedEntityDecl;
    sax->externalSubset = onExternalSubset;
    sax->resolveEntity = onResolveEntity;

    xmlParseDocument(ctxt);
    xmlDocPtr doc = ctxt->myDoc;
    // `refused` is tested on its own, so that the result does not depend on libxml2 marking a
    // stopped document as malformed.
    bool ok = ctxt->wellFormed && !state.refused && doc;
    std::optional<PlistValue> result;
    std::string message;
    if (ok) {
        TreeReader reader(message);
        result = reader.readDocument(doc);
    } else {
        message = !state.firstError.empty() ? state.firstError : "malformed XML";
    }
    // A malformed document can leave a partial tree, so it is freed in either case.
    // xmlFreeParserCtxt does not free myDoc, and the values hold their own copies of the text.
    if (doc) xmlFreeDoc(doc);
    ctxt->myDoc = nullptr;
    ctxt->_private = nullptr;
    xmlFreeParserCtxt(ctxt);

    // `error` is written only on failure; after a success it keeps what the caller had in it.
    if (!result) setError(error, message.empty() ? "malformed property list" : message);
    return result;
}

std::optional<PlistValue> parsePlistFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, "cannot open " + path);
        return std::nullopt;
    }
    std::string content;
    // Read at most one byte past the limit, so a huge file is never slurped.
    constexpr std::size_t kChunk = 64 * 1024;
    char buffer[kChunk];
    while (in && content.size() <= kMaxPlistBytes) {
        // With exactly kMaxPlistBytes read, this asks for one byte more: if it arrives the file is
        // too large, if not the file just fits.
        in.read(buffer, static_cast<std::streamsize>(std::min(kChunk, kMaxPlistBytes + 1 - content.size())));
        // The last read is usually short and sets the stream's fail state, but the bytes counted
        // by gcount() are still good.
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (in.gcount() == 0) break;
    }
    // End of file is expected here, so only bad(), a real read error, counts as a failure.
    if (in.bad()) {
        setError(error, "cannot read " + path);
        return std::nullopt;
    }
    if (content.size() > kMaxPlistBytes) {
        setError(error, path + " is larger than " + std::to_string(kMaxPlistBytes) + " bytes");
        return std::nullopt;
    }
    return parsePlist(content, error);
}

} // namespace eng
