/*
 * Checks both sides of the script container: the builder that turns readable source into it, and
 * the interpreter that parses it back. The builder cases pass source to osc::CompileScript,
 * osc::WriteContainer or osc::BuildOsc and compare the normalized source, the function table or
 * the error text. The container cases assemble images by hand, run them through ParseImage and
 * look at the resulting records, source and globals. A failed parse must leave the interpreter
 * empty, so some cases load a valid image first. ReadGlobals is apart from this: it takes a
 * fixed-size binary block from the reader's cursor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/interpreter.h"
#include "tests/game/script/script_fixture.h"
#include "tools/osc/osc_builder.h"

namespace {

using scripttest::ParseImage;

TEST(OscBuilderTest, CompilesReadableSourceAndComputesTheTable) {
    osc::CompiledScript script;
    std::string error;
    ASSERT_TRUE(
        osc::CompileScript("// demo\n"
                           "function Init(event) {\n"
                           "\tif event == \"a b\" {   // quoted spaces stay\n"
                           "\t\tOther\n"
                           "\t}\n"
                           "}\n"
                           "function Other { #0 = 1 }\n",
                           &script, &error))
        << error;
    // Comments, tabs and line breaks are gone and single spaces separate the tokens, while the
    // blank inside the quotes survives. The parameter list has become a var declaration at the
    // head of the body, so arguments are ordinary locals to the script.
    EXPECT_EQ(script.source,
              "function Init { var event if event == \"a b\" { Other } } "
              "function Other { #0 = 1 } ");
    ASSERT_EQ(script.functions.size(), 2u);
    EXPECT_EQ(script.functions[0].name, "Init");
    EXPECT_EQ(script.functions[0].entry, 0);
    EXPECT_EQ(script.functions[0].argumentCount, 1);
    EXPECT_EQ(script.functions[1].name, "Other");
    // An entry is a byte offset into the normalized source and points at the word "function", not
    // at the name or body. Init takes 56 bytes here, so Other starts at 56.
    EXPECT_EQ(script.source.substr(static_cast<size_t>(script.functions[1].entry), 14),
              "function Other");
    EXPECT_EQ(script.functions[1].argumentCount, 0);

    // With these values the header lines are "functions 2", "Init 0 1", "Other 56 0" and "source
    // 82". A row is name, entry, argument count; the 82 leaves out the newline written after the
    // source.
    EXPECT_EQ(osc::WriteContainer(script),
              "functions 2\nInit 0 1\nOther " + std::to_string(script.functions[1].entry) +
                  " 0\nsource " + std::to_string(script.source.size()) + "\n" + script.source +
                  "\n");
}

TEST(OscBuilderTest, ParameterListForms) {
    // A header without a list counts the same as an empty list, and a blank before the parenthesis
    // changes nothing.
    const struct {
        const char* header;
        int count;
    } cases[] = {{"F()", 0}, {"F(a)", 1}, {"F(a, b, c)", 3}, {"F (a,b)", 2}, {"F", 0}};
    for (const auto& c : cases) {
        osc::CompiledScript script;
        std::string error;
        ASSERT_TRUE(
            osc::CompileScript(std::string("function ") + c.header + " { }", &script, &error))
            << c.header << ": " << error;
        EXPECT_EQ(script.functions.at(0).argumentCount, c.count) << c.header;
    }
}

TEST(OscBuilderTest, RejectsWhatTheLanguageCannotHold) {
    // Covers text outside a function, missing names and bodies, unbalanced braces, nesting,
    // duplicates, strings left open or split over lines, broken parameter lists, and finally a
    // 34-byte function name and a 36-byte word.
    const char* cases[] = {
        "stray",
        "function",
        "function F",
        "function F { ",
        "function F { } }",
        "function F { function G { } }",
        "function F { } function F { }",
        "function F { #0 = \"never closed }",
        "function F { #0 = \"split\nline\" }",
        "function F(a,) { }",
        "function F(a b { }",
        "function NameThatIsLongerThanThirtyOneBytes { }",
        "function F { abcdefghijklmnopqrstuvwxyz0123456789 }",
    };
    for (const char* c : cases) {
        std::string image;
        std::string error;
        EXPECT_FALSE(osc::BuildOsc(c, &image, &error)) << c;
        EXPECT_FALSE(error.empty()) << c;
    }
    // Builds p0 to p32, which is 33 parameters: one more than the 32 locals that a parsed argument
    // count is clamped to.
    std::string params = "function F(";
    for (int i = 0; i < 33; ++i) {
        params += (i ? ",p" : "p") + std::to_string(i);
    }
    std::string image;
    std::string error;
    EXPECT_FALSE(osc::BuildOsc(params + ") { }", &image, &error));
}

// Parameter lists that would compile into something other than what they say, each with the
// line the message must name.
TEST(OscBuilderTest, ParameterListsThatCannotMeanWhatTheySayAreErrors) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        // Two names without a comma would run together into one parameter "ab".
        {"function F(a b) { }", "line 1: missing comma between parameters 'a' and 'b'"},
        {"function F(a, b c) { }", "line 1: missing comma between parameters 'b' and 'c'"},
        {"function F (a\n b) { }", "line 2: missing comma between parameters 'a' and 'b'"},
        {"function Other { }\n\nfunction F(first,\n  second\n  third) { }",
         "line 5: missing comma between parameters 'second' and 'third'"},
        {"function F(,a) { }", "line 1: empty parameter"},
        {"function F(a)b { }", "line 1: malformed parameter list"},
        // Functions and commands are found before locals: such a parameter is never read.
        {"function F(Other) { }\nfunction Other { }",
         "line 1: parameter 'Other' is the name of a function of this script"},
        {"function F(F) { }", "line 1: parameter 'F' is the name of a function of this script"},
        {"function F(x,\n MoveTo) { }", "line 2: parameter 'MoveTo' is the name of a command"},
        {"function F(SetDispType) { }", "line 1: parameter 'SetDispType' is the name of a command"},
        {"function F(while) { }", "line 1: parameter 'while' is a word of the language"},
        {"function F(#3) { }", "line 1: parameter '#3' would read as a global"},
        {"function F(a, a) { }", "line 1: parameter 'a' named twice"},
    };
    for (const auto& c : cases) {
        std::string image;
        std::string error;
        EXPECT_FALSE(osc::BuildOsc(c.source, &image, &error)) << c.source;
        // The whole text is compared, so rewording a message in the builder means changing this
        // table too.
        EXPECT_EQ(error, c.message) << c.source;
    }
    // Names differing from a command only in case, and commas spread over tokens and lines,
    // are fine.
    osc::CompiledScript script;
    std::string error;
    ASSERT_TRUE(osc::CompileScript("function F(moveto , b\n, c) { }", &script, &error)) << error;
    EXPECT_EQ(script.functions.at(0).argumentCount, 3);
    EXPECT_EQ(script.source, "function F { var moveto var b var c } ");
}

TEST(OscContainerTest, ParsesTheTableAndTheRawSourceBlock) {
    Interpreter interpreter;
    // Exactly one separator byte ends the length token; the block may start with a blank
    // and tokens may follow it.
    const std::string block = " function F { #0 = 1 } ";
    // The block is 23 bytes and its byte 0 is the blank, so entry 1 points at the word "function".
    // Skipping all whitespace after the length would lose that blank and shift the source by one
    // byte.
    const std::string image = "functions 1\nF 1 0\nsource " + std::to_string(block.size()) + "\n" +
                              block + "extra tokens\n";
    ASSERT_TRUE(ParseImage(interpreter, image));
    EXPECT_EQ(interpreter.SourceLength(), static_cast<int32_t>(block.size()));
    EXPECT_EQ(std::string(interpreter.Source()), " function F { #0 = 1 } ");
    ASSERT_EQ(interpreter.FunctionCount(), 1);
    EXPECT_EQ(interpreter.Functions()[0].Name(), "F");
    // Call runs the function at once, so its result can be read without an Update.
    interpreter.Call("F");
    EXPECT_EQ(interpreter.Global(0).View(), "1");

    // The source may come first; the table is checked against it all the same.
    ASSERT_TRUE(ParseImage(interpreter, "source 10\nfunction G functions 1 G 0 0"));
    EXPECT_EQ(interpreter.FunctionCount(), 1);
    // No table at all is an empty program, not an error.
    EXPECT_TRUE(ParseImage(interpreter, "nothing here"));
    // G from the image before must be gone: a successful parse replaces the table, it does not add
    // to it.
    EXPECT_EQ(interpreter.FunctionCount(), 0);
}

TEST(OscContainerTest, RejectsMalformedImagesAndLeavesNoFunction) {
    const std::string longName(32, 'n');
    // In the third image the count promises two rows, but "source 3 abc" stands where the second
    // should be. An entry of 5 in a 5-byte source is one past the end, since valid entries there
    // run from 0 to 4.
    const std::string cases[] = {
        "functions -1\nsource 0\n",
        "functions 99999999\nF 0 0\nsource 3\nabc",
        "functions 2\nF 0 0\nsource 3\nabc",
        "functions 1\n" + longName + " 0 0\nsource 3\nabc",
        "functions 1\nF 0 0\nsource 100\nabc",
        "functions 1\nF 0 0\nsource -3\nabc",
        "functions 1\nF 5 0\nsource 5\nabcde",
        "functions 1\nF -1 0\nsource 5\nabcde",
        "functions 1\nF 0 0\n",
        "functions 1\nF 0 0\nsource",
        "functions",
    };
    for (const std::string& image : cases) {
        Interpreter interpreter;
        // Loading one function and 4 bytes of source first makes the zeros below meaningful: they
        // show that the failed parse cleared the old state.
        ASSERT_TRUE(ParseImage(interpreter, "functions 1\nOld 0 0\nsource 4\nab  "));
        EXPECT_FALSE(ParseImage(interpreter, image)) << image;
        EXPECT_EQ(interpreter.FunctionCount(), 0) << image;
        EXPECT_EQ(interpreter.SourceLength(), 0) << image;
        // Starting a name with no function behind it must be tolerated. Nothing is asserted; the
        // case passes by getting through both calls.
        interpreter.Start("F");
        interpreter.Update();
    }
}

TEST(OscContainerTest, ArgumentCountsAreClampedToTheLocals) {
    // A count out of range is corrected and does not refuse the image: 33 becomes 32 and -1
    // becomes 0, while 5 is kept.
    const struct {
        const char* count;
        int32_t stored;
    } cases[] = {{"33", 32}, {"2147483647", 32}, {"-1", 0}, {"5", 5}};
    for (const auto& c : cases) {
        Interpreter interpreter;
        const std::string image =
            std::string("functions 1\nF 0 ") + c.count + "\nsource 14\nfunction F { }";
        ASSERT_TRUE(ParseImage(interpreter, image)) << c.count;
        EXPECT_EQ(interpreter.Functions()[0].argumentCount, c.stored) << c.count;
        // Every argument binds to a local; a missing one is the empty value.
        const std::vector<const char*> arguments(40, "a");
        // Passes 40 values, more than the 32 locals, so the surplus must be dropped and not stored
        // past the last local.
        interpreter.Start("F", arguments);
        interpreter.Update();
    }
}

TEST(OscContainerTest, AnOverlongStrayTokenIsSkippedLikeAnyOther) {
    Interpreter interpreter;
    // The first token is 308 bytes long. Skipping has to end exactly at the blank behind it, or
    // the word "functions" would be missed and the table with it.
    const std::string image =
        "comment-" + std::string(300, 'x') + " functions 1\nF 0 0\nsource 14\nfunction F { }";
    ASSERT_TRUE(ParseImage(interpreter, image));
    EXPECT_EQ(interpreter.FunctionCount(), 1);
    // Where a count or a name must stand, it is malformed.
    EXPECT_FALSE(ParseImage(interpreter, "functions " + std::string(300, '1')));
    EXPECT_EQ(interpreter.FunctionCount(), 0);
}

TEST(OscContainerTest, ReadGlobalsCopiesAtMostThirtyOneBytes) {
    // The image is 32 fields of 32 bytes, 1024 in all. The 4 extra bytes leave the second read
    // with some data, but too little.
    std::string image(Interpreter::kGlobalsImageBytes + 4, '\0');
    image.replace(0, 5, "hello");
    image.replace(32, 32, std::string(32, 'x'));  // no NUL in the field
    // 31 * 32 = 992 is the start of the last field, which checks that the loop reaches global 31.
    image.replace(31 * 32, 3, "end");
    TlFileReader reader;
    reader.SetData(u"globals", image.data(), static_cast<uint32_t>(image.size()));
    Interpreter interpreter;
    interpreter.Global(2).Assign("overwritten");
    ASSERT_TRUE(interpreter.ReadGlobals(reader));
    EXPECT_EQ(reader.GetCursor(), static_cast<size_t>(Interpreter::kGlobalsImageBytes));
    EXPECT_EQ(interpreter.Global(0).View(), "hello");
    // Global 1 comes from a field filled to its last byte. Cutting it at 31 leaves room for the
    // terminator and keeps the text from running on into field 2.
    EXPECT_EQ(interpreter.Global(1).View(), std::string(31, 'x'));
    // A field of zeros still counts: it replaces the earlier value with the empty one.
    EXPECT_EQ(interpreter.Global(2).View(), "");
    EXPECT_EQ(interpreter.Global(31).View(), "end");
    // Fewer than 1024 bytes left: nothing is read.
    EXPECT_FALSE(interpreter.ReadGlobals(reader));
    // The size is checked before any field is copied, so a refused read leaves the globals as they
    // were.
    EXPECT_EQ(interpreter.Global(0).View(), "hello");
    // The bytes belong to image, so the reader is detached from them before both go out of scope.
    reader.SetData(u"globals", nullptr, 0);
}

}  // namespace
