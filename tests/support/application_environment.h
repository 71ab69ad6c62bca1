#pragma once
// One application object for a whole test program: made before the first test, deleted
// after the last, so that what Qt keeps for the process (the font configuration above all)
// is let go of before leaks are counted.
//
//   [[maybe_unused]] ::testing::Environment* const kApp = AddTestApplication("serial_tests", {.widgets = false});

#include "test_application.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

class TestApplicationEnvironment : public ::testing::Environment {
public:
    TestApplicationEnvironment(std::string name, TestApplicationOptions options)
        : m_name(std::move(name)), m_options(std::move(options))
    {
    }
    void SetUp() override
    {
        m_argv[0] = m_name.data();
        m_app = MakeTestApplication(m_argc, m_argv, m_options);
        // Without the font every text would be drawn in whatever face stands in for it, and
        // the tests that probe ink would fail far from the cause.
        if (m_options.font.family && !TestFontInstalled(m_options.font.family))
            GTEST_FAIL() << "the tests' font '" << m_options.font.family
                         << "' is not installed: no test of this program can be trusted without it"
                            " (on Windows the tests read it from the folder QT_QPA_FONTDIR names)";
    }
    void TearDown() override { m_app.reset(); }

private:
    std::string m_name;
    TestApplicationOptions m_options;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

inline ::testing::Environment* AddTestApplication(std::string name, TestApplicationOptions options = {})
{
    return ::testing::AddGlobalTestEnvironment(new TestApplicationEnvironment(std::move(name), std::move(options)));
}
