/*
 * Tests the property list reader: parsePlist for text, parsePlistFile for files, and the
 * PlistValue tree that both return. Accepted input is checked by looking up values in the tree.
 * Refused input must give an empty result, mostly along with a reason in the error string, where a
 * telltale word shows which rule refused it. Besides plain parsing, the tests pin the limits on
 * size and depth and the rule that entities and external DTDs are left alone.
 */
#include "engine/particle/Plist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace eng {
namespace {

namespace fs = std::filesystem;

const std::string kDataDir = PARTICLE_TEST_DATA;
const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

std::string plist(const std::string& body) {
    return std::string(kHeader) + "<plist version=\"1.0\">" + body + "</plist>";
}

// A scratch folder removed at the end of the test.
class ScratchDir {
  public:
    // mkdtemp replaces the X characters in place, so it needs a writable buffer of its own. On
    // failure the path stays empty, and tests must check for that before they write.
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "plist-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    // The error code overload keeps a failed removal from throwing out of the destructor. An empty
    // path means no folder was made, so there is nothing to remove.
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // Returns the full path of the file. The temporary stream is closed before the return, so the
    // content can be read at once, and binary mode keeps the bytes unchanged.
    std::string write(const std::string& name, const std::string& content) const {
        std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

TEST(PlistParse, FullDefinitionFile) {
    std::string error;
    auto root = parsePlistFile(kDataDir + "/Sparkle.plist", &error);
    ASSERT_TRUE(root) << error;
    ASSERT_TRUE(root->isDict());
    EXPECT_EQ(root->size(), 55u); // every <key> of the file
    // Keys and items are parallel lists: the key at an index belongs to the item at that index.
    ASSERT_EQ(root->keys().size(), root->items().size());
    // The first and last keys show that the order is kept.
    EXPECT_EQ(root->keys().front(), "angle");
    EXPECT_EQ(root->keys().back(), "yCoordFlipped");

    const PlistValue* angle = root->find("angle");
    ASSERT_TRUE(angle);
    // Integers and reals stay apart: 90 is written as a real here, while blendFuncSource below is
    // an integer.
    EXPECT_TRUE(angle->isReal());
    EXPECT_DOUBLE_EQ(angle->asReal(), 90);
    const PlistValue* gravity = root->find("gravityy");
    ASSERT_TRUE(gravity);
    EXPECT_DOUBLE_EQ(gravity->asReal(), -120.5);
    const PlistValue* blend = root->find("blendFuncSource");
    ASSERT_TRUE(blend);
    EXPECT_TRUE(blend->isInteger());
    EXPECT_EQ(blend->asInteger(), 770);
    const PlistValue* name = root->find("configName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->type(), PlistValue::Type::String);
    EXPECT_EQ(name->text(), "Sparkle");
    const PlistValue* image = root->find("textureImageData");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->text().substr(0, 4), "H4sI"); // base64 of the gzip magic
    EXPECT_EQ(root->find("noSuchKey"), nullptr);
}

TEST(PlistParse, EveryValueType) {
    // One dict holding each kind of value, with awkward spacing, entities and nesting, so that the
    // checks below can go through them one at a time.
    auto root = parsePlist(plist(R"(<dict>
        <key>text</key><string> a &amp; b &lt;c&gt; &#x41; <![CDATA[<raw>]]> </string>
        <key>empty</key><string/>
        <key>int</key><integer> -42 </integer>
        <key>plus</key><integer>+7</integer>
        <key>big</key><integer>9007199254740993</integer>
        <key>real</key><real>1.5e3</real>
        <key>small</key><real>-.25</real>
        <key>yes</key><true/>
        <key>no</key><false/>
        <key>blob</key><data>
            SGVs
            bG8=
        </data>
        <key>when</key><date> 2020-01-02T03:04:05Z </date>
        <!-- a comment between entries -->
        <key>list</key><array><integer>1</integer><array><integer>2</integer><array/></array><dict><key>k</key><string>v</string></dict></array>
    </dict>)"));
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->isDict());
    // Spaces inside a string are kept, and entities, character references and CDATA are joined
    // into a single text. Numbers and dates have the spaces around them dropped instead.
    EXPECT_EQ(root->find("text")->text(), " a & b <c> A <raw> ");
    EXPECT_TRUE(root->find("empty")->isString());
    EXPECT_EQ(root->find("empty")->text(), "");
    EXPECT_EQ(root->find("int")->asInteger(), -42);
    EXPECT_EQ(root->find("plus")->asInteger(), 7);
    // This is 2^53 + 1, which a double can't hold: it would come back as 9007199254740992.
    EXPECT_EQ(root->find("big")->asInteger(), 9007199254740993LL); // not squeezed through a double
    EXPECT_DOUBLE_EQ(root->find("real")->asReal(), 1500);
    EXPECT_DOUBLE_EQ(root->find("small")->asReal(), -0.25);
    EXPECT_TRUE(root->find("yes")->isBoolean());
    EXPECT_TRUE(root->find("yes")->asBool());
    EXPECT_TRUE(root->find("no")->isBoolean());
    EXPECT_FALSE(root->find("no")->asBool());
    EXPECT_TRUE(root->find("blob")->isData());
    // Data stays as base64 text. Only the line breaks and indents are taken out; nothing is
    // decoded.
    EXPECT_EQ(root->find("blob")->text(), "SGVsbG8=");
    EXPECT_TRUE(root->find("when")->isDate());
    EXPECT_EQ(root->find("when")->text(), "2020-01-02T03:04:05Z");

    // The expected list is built from the inside out, then compared as a whole, since equality
    // covers nested values too.
    PlistValue inner = PlistValue::array();
    inner.append(PlistValue::integer(2));
    inner.append(PlistValue::array());
    PlistValue kv = PlistValue::dict();
    kv.set("k", PlistValue::string("v"));
    PlistValue list = PlistValue::array();
    list.append(PlistValue::integer(1));
    list.append(inner);
    list.append(kv);
    EXPECT_EQ(*root->find("list"), list);
}

TEST(PlistParse, RootMayBeAnyValue) {
    auto root = parsePlist(plist("<array><string>a</string><real>2</real></array>"));
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->isArray());
    ASSERT_EQ(root->size(), 2u);
    EXPECT_EQ(root->items()[0].text(), "a");
    EXPECT_DOUBLE_EQ(root->items()[1].asReal(), 2);
}

TEST(PlistParse, DuplicateKeyKeepsLastValueInFirstPlace) {
    auto root = parsePlist(plist(
        "<dict><key>a</key><integer>1</integer><key>b</key><true/><key>a</key><integer>3</integer></dict>"));
    ASSERT_TRUE(root);
    // The second "a" replaces the value 1 with 3 but doesn't move the key behind "b".
    EXPECT_EQ(root->keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(root->find("a")->asInteger(), 3);
}

TEST(PlistParse, MalformedInputFails) {
    struct Case {
        const char* name;
        std::string xml;
    };
    // Some inputs are broken XML, such as mismatched tags. Others are well-formed XML that breaks
    // plist rules, such as a dict key without a value. Numbers must use up their whole text and
    // fit their type: 99999999999999999999 is past the 64-bit maximum of 9223372036854775807, and
    // 1e999 is past a double's limit of about 1.8e308.
    const Case cases[] = {
        {"empty input", ""},
        {"not xml", "hello world"},
        {"binary plist", std::string("bplist00\xd1\x01\x02", 11)},
        {"unclosed element", plist("<dict><key>a</key><string>x</dict>")},
        {"truncated", std::string(kHeader) + "<plist><dict><key>a</key>"},
        {"mismatched tags", plist("<array></dict>")},
        {"two values in plist", plist("<string>a</string><string>b</string>")},
        {"no value in plist", plist("")},
        {"text in plist", plist("junk<string>a</string>")},
        {"unknown element", plist("<float>1</float>")},
        {"bad integer", plist("<integer>12abc</integer>")},
        {"empty integer", plist("<integer/>")},
        {"double sign", plist("<integer>+-3</integer>")},
        {"integer overflow", plist("<integer>99999999999999999999</integer>")},
        {"bad real", plist("<real>1.5.2</real>")},
        {"real out of range", plist("<real>1e999</real>")},
        {"true with text", plist("<true>yes</true>")},
        {"element inside string", plist("<string>a<b/>c</string>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"key followed by key", plist("<dict><key>a</key><key>b</key><true/></dict>")},
        {"value without key", plist("<dict><string>a</string></dict>")},
        {"text in dict", plist("<dict>oops<key>a</key><true/></dict>")},
        {"text in array", plist("<array><true/>oops</array>")},
        {"error inside nested value", plist("<array><dict><key>a</key><integer>x</integer></dict></array>")},
        {"invalid utf-8", plist("<string>\xff\xfe</string>")},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a reason from an earlier case can't hide a missing one.
        std::string error;
        EXPECT_FALSE(parsePlist(c.xml, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(PlistParse, ErrorNamesTheLine) {
    std::string error;
    // The bad integer stands on the fourth line: plist, dict and key take the first three.
    EXPECT_FALSE(
        parsePlist("<plist>\n<dict>\n<key>a</key>\n<integer>zz</integer>\n</dict>\n</plist>", &error));
    EXPECT_EQ(error.rfind("line 4:", 0), 0u) << error;
}

TEST(PlistParse, WrongRootElementFails) {
    // A valid dict without its plist wrapper is refused, and "plistx" shows that the element name
    // must match in full, not just at its start.
    for (const char* xml :
         {"<dict><key>a</key><true/></dict>", "<html><body/></html>", "<plistx><true/></plistx>"}) {
        std::string error;
        EXPECT_FALSE(parsePlist(xml, &error)) << xml;
        EXPECT_NE(error.find("root"), std::string::npos) << error;
    }
}

TEST(PlistParse, EntitiesAreNeitherExpandedNorFetched) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A real, readable file: if the reader did follow the entity, this text would turn up and give
    // it away.
    std::string secret = dir.write("secret.txt", "TOPSECRET");

    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY xxe SYSTEM \"file://" +
                                 secret + "\">]>\n<plist><string>&xxe;</string></plist>";
    // Refused although it reads no file: entities declared in the document itself are not expanded
    // either.
    const std::string internal = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY name "
                                 "\"inner\">]>\n<plist><string>&name;</string></plist>";
    // The body uses no entity here, so the refusal has to come from the DOCTYPE alone.
    const std::string parameter = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY % p SYSTEM \"file://" +
                                  secret + "\"> %p;]>\n<plist><string>x</string></plist>";
    // Each level refers ten times to the one below, so a9 would stand for 10^9 copies of "lol",
    // about 3 GB. The document itself is tiny, so the size limit would not stop it.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            // Builds the ten references to the level below. The lambda is called on the spot.
            std::string s;
            for (int k = 0; k < 10; ++k)
                s += "&a" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    laughs += "]>\n<plist><string>&a9;</string></plist>";
    // An entity defined in an external DTD: it would resolve only if the DTD were read.
    std::string dtd = dir.write("defs.dtd", "<!ENTITY fromdtd \"TOPSECRET\">");
    const std::string viaDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist SYSTEM \"file://" + dtd +
                               "\">\n<plist><string>&fromdtd;</string></plist>";

    for (const std::string& xml : {external, internal, parameter, laughs, viaDtd}) {
        std::string error;
        auto result = parsePlist(xml, &error);
        EXPECT_FALSE(result) << xml;
        // The reason must not quote what the file holds.
        EXPECT_EQ(error.find("TOPSECRET"), std::string::npos) << error;
        // Leaves out the first and last letters so that "Entity", "entity" and "entities" all
        // match.
        EXPECT_NE(error.find("ntit"), std::string::npos) << "reason should name the entity: " << error;
    }
}

TEST(PlistParse, ExternalDtdIsNeverLoaded) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Reading this DTD would be a fatal error, so the parse succeeds only if it is left alone.
    std::string broken = dir.write("broken.dtd", "<!ELEMENT plist (unclosed");
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist SYSTEM \"file://" + broken +
                      "\">\n<plist><string>ok</string></plist>";
    std::string error;
    auto root = parsePlist(xml, &error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->text(), "ok");
}

// The depth counts the arrays only, not the plist element around them.
std::string nestedArrays(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<array>";
    for (int i = 0; i < depth; ++i)
        xml += "</array>";
    return plist(xml);
}

// Each dict but the innermost needs a key before its nested dict, or it would be refused for its
// form and not its depth. Depth 2 gives a dict whose "k" holds an empty dict.
std::string nestedDicts(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += i + 1 < depth ? "<dict><key>k</key>" : "<dict>";
    for (int i = 0; i < depth; ++i)
        xml += "</dict>";
    return plist(xml);
}

TEST(PlistParse, NestingDepthIsLimited) {
    // The limit itself is still accepted; one level more is refused. Arrays and dicts are both
    // tried, as each can nest.
    EXPECT_TRUE(parsePlist(nestedArrays(kMaxPlistDepth)));
    EXPECT_TRUE(parsePlist(nestedDicts(kMaxPlistDepth)));
    for (const std::string& xml : {nestedArrays(kMaxPlistDepth + 1), nestedDicts(kMaxPlistDepth + 1)}) {
        std::string error;
        EXPECT_FALSE(parsePlist(xml, &error));
        // The word ties the refusal to the depth rule, not to some other parse error.
        EXPECT_NE(error.find("deeper"), std::string::npos) << error;
    }
    // Far past the limit: refused (by the XML layer or ours) without crashing.
    EXPECT_FALSE(parsePlist(nestedArrays(100000)));
}

TEST(PlistParse, InputSizeIsLimited) {
    // The text alone is as long as the limit, so the tags and header around it push the document
    // over.
    std::string body = "<string>" + std::string(kMaxPlistBytes, 'x') + "</string>";
    std::string error;
    EXPECT_FALSE(parsePlist(plist(body), &error));
    EXPECT_NE(error.find("larger"), std::string::npos) << error;

    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string file = dir.write("huge.plist", plist(body));
    error.clear();
    // The file reader must keep the same limit and give the same reason as the text reader.
    EXPECT_FALSE(parsePlistFile(file, &error));
    EXPECT_NE(error.find("larger"), std::string::npos) << error;

    // A large document under the limit is fine.
    std::string fits = plist("<string>" + std::string(kMaxPlistBytes / 2, 'y') + "</string>");
    auto root = parsePlist(fits, &error);
    ASSERT_TRUE(root) << error;
    // The full length must come back, so a long text is not cut short on the way.
    EXPECT_EQ(root->text().size(), kMaxPlistBytes / 2);
}

TEST(PlistParse, MissingFileFails) {
    std::string error;
    EXPECT_FALSE(parsePlistFile(kDataDir + "/NoSuchFile.plist", &error));
    // The reason names the file, so a caller can report it as it stands.
    EXPECT_NE(error.find("NoSuchFile.plist"), std::string::npos) << error;
}

TEST(PlistValue, NumberView) {
    struct Case {
        PlistValue value;
        std::optional<double> expected;
    };
    // Booleans count as 1 and 0. A string counts if all of it is a number, apart from spaces
    // around it: " 12.5 " works, "12.5px" doesn't. Data and arrays have no number, which is told
    // apart from a value of 0 by the empty optional.
    const Case cases[] = {
        {PlistValue::integer(-3), -3.0},        {PlistValue::real(2.5), 2.5},
        {PlistValue::boolean(true), 1.0},       {PlistValue::boolean(false), 0.0},
        {PlistValue::string(" 12.5 "), 12.5},   {PlistValue::string("12.5px"), std::nullopt},
        {PlistValue::string(""), std::nullopt}, {PlistValue::data("MTI="), std::nullopt},
        {PlistValue::array(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.number(), c.expected) << c.value.text();
}

// Converting an out-of-range double to an integer is undefined in C++, so such values must be
// caught first: they go to the nearest 64-bit limit, and NaN gives 0. Values in range are cut
// toward zero, so -2.9 gives -2, not -3.
TEST(PlistValue, IntegerOfRealSaturates) {
    EXPECT_EQ(PlistValue::real(-2.9).asInteger(), -2);
    EXPECT_EQ(PlistValue::real(1e300).asInteger(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(PlistValue::real(-1e300).asInteger(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(PlistValue::real(std::nan("")).asInteger(), 0);
}

// Calling append or set on a string does nothing, and its size counts children, not characters.
// The last check shows that the text survived both calls.
TEST(PlistValue, ContainerOperationsIgnoreWrongType) {
    PlistValue s = PlistValue::string("x");
    s.append(PlistValue::integer(1));
    s.set("k", PlistValue::integer(1));
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.find("k"), nullptr);
    EXPECT_EQ(s, PlistValue::string("x"));
}

} // namespace
} // namespace eng
