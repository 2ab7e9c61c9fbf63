// The catalogues compiled into the Windows programs give the same texts as
// gettext gives the POSIX programs from the same po/ files: every text of
// every language, each plural form, and English where there is none.
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <libintl.h>
#include <string>

#include "command_line/compiled_catalogue.h"
#include "command_line/messages.h"

namespace command_line {
namespace {

// The locale gettext needs for each language's catalogue to be taken.
const char* testLocaleOf(const std::string& language) { return language == "bg" ? "bg_BG.UTF-8" : nullptr; }

TEST(CompiledCatalogue, EveryTextAsGettextGivesItFromTheSameCatalogue) {
    ASSERT_GT(kCompiledCatalogueCount, 0u);
    for (std::size_t c = 0; c < kCompiledCatalogueCount; ++c) {
        const std::string language = kCompiledCatalogues[c].language;
        SCOPED_TRACE(language);
        // A language that testLocaleOf does not know fails the test, so a new catalogue needs its
        // locale added there.
        const char* locale = testLocaleOf(language);
        ASSERT_NE(locale, nullptr) << "no test locale named for " << language;
        if (std::setlocale(LC_ALL, locale) == nullptr) GTEST_SKIP() << "the locale " << locale << " is not installed";
        bindtextdomain(kTextDomain, COMPILED_CATALOGUE_TEST_LOCALE_DIR);
        // Without this, gettext would convert its texts to the locale's own character set; the
        // byte-by-byte comparison below needs UTF-8 from both sides.
        bind_textdomain_codeset(kTextDomain, "UTF-8");
        const CompiledCatalogue catalogue(kCompiledCatalogues[c]);
        ASSERT_GT(catalogue.size(), 1u);
        std::size_t plurals = 0, translated = 0;
        // Starts at 1 because the first entry of a gettext catalogue is its header, not a text to
        // show.
        for (std::size_t i = 1; i < catalogue.size(); ++i) {
            const std::string original(catalogue.original(i));
            SCOPED_TRACE(original);
            // A text with a plural is stored as one entry, the singular and the plural with a zero
            // byte between them. Each half is passed on by itself.
            if (const std::size_t nul = original.find('\0'); nul != std::string::npos) {
                const std::string singular = original.substr(0, nul), plural = original.substr(nul + 1);
                ++plurals;
                // 11 and 21 end in 1 as 1 does, so a rule that looks at the last digit gives
                // itself away beside one that compares the whole count with 1.
                for (const unsigned long count : {0ul, 1ul, 2ul, 5ul, 11ul, 21ul}) {
                    const char* compiled = catalogue.findPlural(singular, plural, count);
                    ASSERT_NE(compiled, nullptr);
                    EXPECT_STREQ(compiled, dngettext(kTextDomain, singular.c_str(), plural.c_str(), count));
                }
            } else {
                const char* compiled = catalogue.find(original);
                ASSERT_NE(compiled, nullptr);
                EXPECT_STREQ(compiled, dgettext(kTextDomain, original.c_str()));
                if (original != compiled) ++translated;
            }
        }
        EXPECT_GT(plurals, 0u);
        // Most texts read otherwise in another language ("N" stays "N").
        EXPECT_GT(translated, catalogue.size() / 2);
        // Here the two differ: gettext hands back the original for an unknown text, while the
        // compiled catalogue gives a null pointer and leaves the English to its caller.
        EXPECT_EQ(catalogue.find("a text that no catalogue holds"), nullptr);
        EXPECT_EQ(catalogue.findPlural("one thing", "%d things", 3), nullptr);
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST(CompiledCatalogue, BytesThatAreNoWholeCatalogueGiveNone) {
    const CompiledCatalogueData& data = kCompiledCatalogues[0];
    // Only the stated size changes, not the bytes. The last size shows that a single missing byte
    // is enough for the whole catalogue to be refused.
    for (const std::size_t size : {std::size_t(0), std::size_t(27), data.size / 2, data.size - 1}) {
        const CompiledCatalogue cut(CompiledCatalogueData{data.language, data.bytes, size});
        EXPECT_TRUE(cut.empty()) << size;
        EXPECT_EQ(cut.find("N"), nullptr);
    }
    unsigned char garbled[64] = {};
    std::memcpy(garbled, data.bytes, sizeof garbled);
    // Flipping all eight bits changes the byte whatever it was, and the copy keeps the compiled
    // catalogue as it is for other tests.
    garbled[0] ^= 0xff;
    EXPECT_TRUE(CompiledCatalogue(CompiledCatalogueData{data.language, garbled, sizeof garbled}).empty());
}

}  // namespace
}  // namespace command_line
