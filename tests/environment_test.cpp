// What ctest hands every test: each entry of the test environment, not only the first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The value of one NAME=VALUE option in a sanitizer's option text ("a=1:b=2").
std::string Option(const std::string& options, const std::string& name)
{
    std::istringstream in(options);
    std::string item;
    while (std::getline(in, item, ':'))
        if (item.rfind(name + "=", 0) == 0)
            return item.substr(name.size() + 1);
    return "";
}

} // namespace

TEST(TestEnvironment, EveryEntryReachesTheTest)
{
    EXPECT_EQ(Variable("QT_QPA_PLATFORM"), "offscreen");
    EXPECT_EQ(Option(Variable("ASAN_OPTIONS"), "detect_leaks"), "1");
    EXPECT_EQ(Option(Variable("UBSAN_OPTIONS"), "halt_on_error"), "1");
    EXPECT_EQ(Option(Variable("UBSAN_OPTIONS"), "print_stacktrace"), "1");

    const std::string suppressions = Option(Variable("LSAN_OPTIONS"), "suppressions");
    ASSERT_FALSE(suppressions.empty()) << "LSAN_OPTIONS=" << Variable("LSAN_OPTIONS");
#ifndef _WIN32
    // The file must be there and hold suppressions: a wrong path only warns, and leaks the
    // file names go unsuppressed.
    std::ifstream file(suppressions);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("leak:"), std::string::npos) << suppressions;
#endif
}
