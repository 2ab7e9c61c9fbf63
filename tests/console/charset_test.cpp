// The terminal's character sets: UTF-8 and the single-byte sets that hold
// Cyrillic, how each is chosen, and that bytes typed come back unchanged.
#include "console/charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>

namespace {

using console::byteCharacter;
using console::Charset;

// Sets an environment variable for the life of the object.
class Variable {
public:
    Variable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Variable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Charset, Utf8BytesThatAreNoCharacterBecomeTheirByteCharacters) {
    const Charset& utf8 = Charset::utf8();
    EXPECT_TRUE(utf8.isUtf8());
    EXPECT_EQ(utf8.decode("l\xe9.txt"), std::u32string(U"l") + byteCharacter(0xe9) + U".txt");
    EXPECT_EQ(utf8.decode("път"), U"път");
    EXPECT_EQ(utf8.decode("a\xe2\x82"), std::u32string(U"a") + byteCharacter(0xe2) + byteCharacter(0x82));
    EXPECT_EQ(utf8.encode(U"Брой €"), "Брой €");
    EXPECT_EQ(utf8.encode(std::u32string(1, 0xD800)), "\xef\xbf\xbd");  // a surrogate that holds no byte
}

// A CP1251 name read in UTF-8, a Latin-1 one, random bytes: whatever was typed
// is what the name's bytes are, in every set.
TEST(Charset, BytesDecodedAndEncodedAgainAreTheBytesTyped) {
    std::mt19937 random(1251);
    for (const char* set : {"UTF-8", "CP1251", "KOI8-R", "ISO-8859-5", "IBM866"}) {
        const Charset charset = Charset::named(set);
        for (int i = 0; i < 2000; ++i) {
            std::string bytes(std::uniform_int_distribution<std::size_t>(0, 12)(random), '\0');
            for (char& b : bytes) b = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
            ASSERT_EQ(charset.encode(charset.decode(bytes)), bytes) << set << " " << testing::PrintToString(bytes);
        }
    }
}

TEST(Charset, SingleByteCyrillicSetsShowAndReadTheDialogue) {
    const Charset cp1251 = Charset::named("CP1251");
    ASSERT_FALSE(cp1251.isUtf8());
    EXPECT_EQ(cp1251.encode(U"Брой точки: 12"), "\xc1\xf0\xee\xe9 \xf2\xee\xf7\xea\xe8: 12");
    EXPECT_EQ(cp1251.decode("\xc1\xf0\xee\xe9"), U"Брой");
    // 0x98 is no character in CP1251: it stays the byte it was.
    EXPECT_EQ(cp1251.decode("\x98"), std::u32string(1, byteCharacter(0x98)));
    // What the set lacks: the report's frame and sign in ASCII, others as '?'.
    EXPECT_EQ(cp1251.encode(U"┌─┐│└┘▄█▀€\uFFFD"), "+-+|++###\x88?");

    const Charset koi8 = Charset::named("KOI8-R");
    ASSERT_FALSE(koi8.isUtf8());
    EXPECT_EQ(koi8.encode(U"Брой"), "\xe2\xd2\xcf\xca");
    EXPECT_EQ(koi8.encode(U"─"), "\x80");  // KOI8-R has the box lines
    EXPECT_EQ(koi8.decode("\xe2\xd2\xcf\xca"), U"Брой");
}

// A set without Cyrillic, a multi-byte set other than UTF-8, or one that is
// unknown: the terminal is taken to be UTF-8.
TEST(Charset, AnyOtherSetIsTakenForUtf8) {
    for (const char* set : {"utf8", "UTF-8", "ANSI_X3.4-1968", "ISO-8859-1", "CP1252", "GB18030", "EUC-JP",
                            "no such set", ""})
        EXPECT_TRUE(Charset::named(set).isUtf8()) << set;
}

// The locale's set; a locale that is not installed still names its set.
TEST(Charset, TheLocaleNamesTheSet) {
    const Variable ctype("LC_CTYPE", nullptr);
    const Variable lang("LANG", nullptr);
    struct Case {
        const char* lcAll;
        const char* letterB;  // the bytes of "Б" in the set
    };
    for (const Case c : {Case{"C", "Б"}, Case{"C.UTF-8", "Б"}, Case{"ru_RU", "Б"}, Case{"bg_BG.CP1251", "\xc1"},
                         Case{"ru_RU.KOI8-R@modifier", "\xe2"}}) {
        const Variable all("LC_ALL", c.lcAll);
        EXPECT_EQ(Charset::ofLocale().encode(U"Б"), c.letterB) << c.lcAll;
    }
}

}  // namespace
