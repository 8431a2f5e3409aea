// Started under a decimal-comma locale, the program still shows and reads a decimal point.
#include "tests/ui/fake_prompts.hpp"

#include "ui/dialogs/add_match_point_dialog.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/session/match_point_model.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

TEST(DecimalComma, TheEnvironmentReallyUsesAComma) {
    // Without this the other tests here would prove nothing.
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","))
        << "de_DE.UTF-8 must be installed (tools/setup.sh does it)";
    EXPECT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)).find("de_DE"), std::string::npos);
}

TEST(DecimalComma, TheCLibraryUsesAPointAfterStart) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    EXPECT_STREQ(text, "2.5");
}

TEST(DecimalComma, ListAndDialogShowAndReadAPoint) {
    FakePrompts prompts;
    TMatchForm form;
    // A series inductor of 0 H passes the load unchanged: 505 ohms against the goal 50.5
    // gives SWR 10.0 (against 50 it would be 10.1, against 505 it would be 1.0).
    TLCItem wire;
    MatchNetwork = {wire};
    form.NetworkChanged();
    form.AddMatchPoint(10000000, {505, -0.25});
    form.edGoal->setText(QStringLiteral("50.5"));
    MatchPointModel& model = form.pointModel();
    auto cell = [&](int c) { return model.data(model.index(0, c)).toString(); };
    EXPECT_EQ(cell(2), QStringLiteral("505.0-0.3j"));
    EXPECT_EQ(cell(3), QStringLiteral("10.0"));
    EXPECT_EQ(cell(4), QStringLiteral("505.0-0.3j"));

    prompts.dialogScripts.push_back(TypePointAndEnter("7100", "12.75", "-3.5"));
    form.miAdd2Click();
    ASSERT_EQ(form.MatchPoints.size(), 2u);
    EXPECT_EQ(form.MatchPoints[1].z.Re, 12.75);
    EXPECT_EQ(form.MatchPoints[1].z.Im, -3.5);
    EXPECT_TRUE(prompts.errors.isEmpty());

    form.edGoal->setText(QStringLiteral("50,5"));
    EXPECT_EQ(cell(3), QString()) << "a comma is no decimal separator";
    MatchNetwork.clear();
}

} // namespace
