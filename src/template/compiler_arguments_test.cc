#include "template/compiler_arguments.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "syntax_tree/test_text.h"

namespace dravo::template_compiler {
namespace {

// A set is scanned while it is short and hashed once it grows: it answers
// the same on both sides of that line, and again after clear().
TEST(FirstNamesTest, KeepsTheFirstOfEachNameAtAnySize) {
  std::vector<std::string> pool;
  for (int i = 0; i < 40; ++i) pool.push_back("name_" + std::to_string(i % 23));
  pool.push_back("");
  pool.push_back("");
  pool.push_back("a_name_longer_than_sixteen_bytes");
  pool.push_back("a_name_longer_than_sixteen_bytez");
  FirstNames names;
  for (int round = 0; round < 2; ++round) {
    for (const std::size_t length : {std::size_t{3}, std::size_t{16}, std::size_t{17}, pool.size()}) {
      names.clear();
      std::set<std::string> seen;
      for (std::size_t i = 0; i < length; ++i) {
        EXPECT_EQ(names.insert(pool[i]), seen.insert(pool[i]).second) << pool[i] << " at " << i;
      }
      // Copies take part in the same set.
      std::string_view kept;
      EXPECT_FALSE(names.insert_copy(pool[0], kept));
      EXPECT_TRUE(names.insert_copy("copied", kept));
      EXPECT_EQ(kept, "copied");
      EXPECT_FALSE(names.insert("copied"));
    }
  }
}

// A name with a byte from 0x80 up is written in its NFKC form, wherever
// that byte stands; an ASCII name as it is.
TEST(UniqueNamesWriterTest, NormalisesEveryNameWithANonAsciiByte) {
  for (std::size_t size = 0; size <= 20; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      const std::string plain(size, 'a');
      std::string ligature = plain;
      ligature.insert(at, "\xEF\xAC\x81");  // U+FB01, "fi" in NFKC
      std::string folded = plain;
      folded.insert(at, "fi");
      std::string out;
      {
        PythonWriter writer(out);
        UniqueNamesWriter names;
        names.open(writer);
        for (const std::string& name : {plain, ligature}) {
          const syntax_tree::Token token(syntax_tree::test_text(name), 0, name.size(), {1, 1});
          names.add(writer, token);
        }
        names.close(writer);
      }
      EXPECT_EQ(out, "(\"" + plain + "\", \"" + folded + "\",)") << at << " of " << size;
    }
  }
}

}  // namespace
}  // namespace dravo::template_compiler
