// The glossary of the screens against the program's own texts and its copies: every
// Japanese text in the program's sources is in the glossary, each entry has a meaning,
// the README's table and the manual page's SCREENS section are what the glossary makes
// of itself (build/zk_glossary markdown, roff), and --help holds its short form.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/glossary.h"
#include "cli/options.h"
#include "save/fields.h"
#include "text/sjis.h"

namespace {

namespace fs = std::filesystem;

const fs::path GLOSSARY_ROOT = fs::path(__FILE__).parent_path() / "../..";

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path << " cannot be read";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Blanks, ASCII and full-width (U+3000), taken out: the screens pad texts with them.
std::string without_blanks(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        if (text.compare(i, 3, "\xE3\x80\x80") == 0) {
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The runs of non-ASCII characters in the string literals of a C++ source (comments
// left out), without their blanks.
std::vector<std::string> japanese_runs_of(const std::string& source) {
    std::vector<std::string> runs;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        bool in_string = false;
        std::string run;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (!in_string && c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
            if (c == '"' && (i == 0 || line[i - 1] != '\\')) in_string = !in_string;
            const bool wide = in_string && (static_cast<unsigned char>(c) & 0x80);
            if (wide) run += c;
            if ((!wide || i + 1 == line.size()) && !run.empty()) {
                if (const std::string r = without_blanks(run); !r.empty()) runs.push_back(r);
                run.clear();
            }
        }
    }
    return runs;
}

TEST(Glossary, NamesEveryJapaneseTextOfTheProgram) {
    std::vector<std::string> entries;
    for (const host::GlossaryEntry& e : host::glossary()) entries.push_back(without_blanks(e.japanese));
    size_t runs = 0;
    for (const char* layer : {"app", "startup", "input", "wm", "display"})
        for (const auto& file : fs::directory_iterator(GLOSSARY_ROOT / layer)) {
            if (file.path().extension() != ".cpp") continue;
            for (const std::string& run : japanese_runs_of(file_text(file.path()))) {
                ++runs;
                bool found = false;
                for (const std::string& e : entries) found |= e.find(run) != std::string::npos;
                EXPECT_TRUE(found) << file.path().filename() << " shows '" << run << "', which the glossary lacks";
            }
        }
    EXPECT_GT(runs, 0u) << "no Japanese text found in the program's sources";
}

// The save's fields name the screen's words for them as the glossary has them.
TEST(Glossary, HoldsTheWordsOfTheSavesFields) {
    size_t words = 0;
    for (const SaveField& f : SAVE_FIELDS) {
        const std::string word = reinterpret_cast<const char*>(f.word);
        if (word.empty()) continue;
        ++words;
        bool found = false;
        for (const host::GlossaryEntry& e : host::glossary()) found |= word == e.japanese;
        EXPECT_TRUE(found) << f.key << " names the screen's word '" << word << "', which the glossary lacks";
    }
    EXPECT_GT(words, 0u);
}

TEST(Glossary, EachEntryHasAMeaningAndItsScreen) {
    std::set<std::string> shown;
    for (const host::GlossaryEntry& e : host::glossary()) {
        EXPECT_TRUE(*e.english && *e.screen) << e.japanese;
        EXPECT_TRUE(shown.insert(e.japanese).second) << e.japanese << " is in the glossary twice";
    }
}

// What --english draws for each entry: ASCII, of no more bytes than the program writes
// the Japanese in (its cells on the screen), and the Japanese has a Shift-JIS form.
TEST(Glossary, EachDrawnWordFitsTheCellsOfItsJapanese) {
    const std::vector<host::DrawnWord> words = host::glossary_drawn_words();
    ASSERT_EQ(words.size(), host::glossary().size());
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(words[i - 1].shown.size(), words[i].shown.size()) << "longest first";
        }
        const auto e_at = std::find_if(host::glossary().begin(), host::glossary().end(), [&](const host::GlossaryEntry& g) {
            return text::utf8_to_sjis(g.japanese) == words[i].shown;
        });
        ASSERT_NE(e_at, host::glossary().end());
        const host::GlossaryEntry& e = *e_at;
        EXPECT_TRUE(text::utf8_to_sjis_exact(e.japanese)) << e.japanese;
        EXPECT_EQ(words[i].english, e.english);
        EXPECT_EQ(words[i].drawn, *e.drawn ? e.drawn : e.english);
        EXPECT_LE(words[i].drawn.size(), words[i].shown.size()) << e.japanese << ": '" << words[i].drawn << "'";
        for (char c : words[i].drawn) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << words[i].drawn;
        // An abbreviation only where the meaning itself does not fit.
        if (*e.drawn) {
            EXPECT_GT(std::string(e.english).size(), words[i].shown.size()) << e.english;
        }
    }
}

// The text between the two marker lines of a file.
std::string marked_part(const std::string& text, const std::string& begin, const std::string& end) {
    const size_t a = text.find(begin);
    const size_t from = text.find('\n', a);
    const size_t b = text.find(end, from);
    if (a == std::string::npos || from == std::string::npos || b == std::string::npos) return "(markers not found)";
    return text.substr(from + 1, text.rfind('\n', b) + 1 - (from + 1));
}

TEST(Glossary, TheReadmeAndTheManualPageHoldItAsItIs) {
    EXPECT_EQ(marked_part(file_text(GLOSSARY_ROOT / "README.md"), "<!-- glossary: begin", "<!-- glossary: end"),
              host::glossary_markdown())
        << "README.md's table is not the glossary's; put build/zk_glossary markdown between its markers";
    EXPECT_EQ(marked_part(file_text(GLOSSARY_ROOT / "packaging/zkedit.1"), ".\\\" glossary: begin", ".\\\" glossary: end"),
              host::glossary_roff())
        << "the manual page's SCREENS are not the glossary's; put build/zk_glossary roff between its markers";
}

TEST(Glossary, HelpHasTheShortForm) {
    const std::string help = host::usage_text("zkedit", "");
    for (const host::GlossaryEntry& e : host::glossary()) {
        EXPECT_NE(help.find(e.japanese), std::string::npos) << e.japanese;
        EXPECT_NE(help.find(e.english), std::string::npos) << e.english;
    }
}

TEST(Glossary, ColumnsOfWideAndNarrowText) {
    // u8: this file's other literals are compiled to Shift-JIS.
    struct Case {
        const char8_t* text;
        int columns;
    };
    const Case cases[] = {{u8"abc", 3}, {u8"ファイル", 8}, {u8"ﾒﾓﾘ", 3}, {u8"いいですか？[y/n]", 17}, {u8"☆", 2}, {u8"", 0},
                         {u8"a\xFF" u8"z\xE6\x97", 5}};   // bytes that start no character: a column each
    for (const Case& c : cases) {
        const std::string text = reinterpret_cast<const char*>(c.text);
        EXPECT_EQ(host::text_columns(text), c.columns) << text;
    }
}

}  // namespace
