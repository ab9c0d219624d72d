// Which desktops a registration is written for: the session's (XDG_CURRENT_DESKTOP), the
// user's list (--desktop), or all.
#include "desktop/desktop_choice.h"

#include <gtest/gtest.h>

namespace {

using D = TDesktop;
const std::vector<TDesktop> kAll(std::begin(kAllDesktops), std::end(kAllDesktops));

struct SessionCase {
    const char* title;
    const char16_t* value;
    std::vector<TDesktop> desktops;
};

class SessionDesktopsTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionDesktopsTest, FollowTheSessionsNames) {
    EXPECT_EQ(SessionDesktops(GetParam().value), GetParam().desktops);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionDesktopsTest,
    ::testing::Values(SessionCase{"Unset", u"", kAll},
                      SessionCase{"UbuntuGnome", u"ubuntu:GNOME", {D::dkGnome}},
                      SessionCase{"Budgie", u"Budgie:GNOME", {D::dkGnome}},
                      SessionCase{"Kde", u"KDE", {D::dkPlasma}},
                      SessionCase{"Mate", u"MATE", {D::dkMate}},
                      SessionCase{"Cinnamon", u"X-Cinnamon", {D::dkCinnamon}},
                      SessionCase{"Xfce", u"XFCE", {D::dkXfce}},
                      SessionCase{"AnyLetterCase", u"xfce:kde", {D::dkPlasma, D::dkXfce}},
                      SessionCase{"UnknownOnly", u"Pantheon:Hyprland", kAll},
                      SessionCase{"UnknownBesideKnown", u"Hyprland:MATE", {D::dkMate}},
                      SessionCase{"EmptyPieces", u"::", kAll}),
    [](const auto& info) { return std::string(info.param.title); });

struct ListCase {
    const char* title;
    const char16_t* list;
    std::optional<std::vector<TDesktop>> desktops;
};

class ListedDesktopsTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListedDesktopsTest, AreReadOrRefused) {
    EXPECT_EQ(ListedDesktops(GetParam().list), GetParam().desktops);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListedDesktopsTest,
    ::testing::Values(ListCase{"One", u"kde", std::vector{D::dkPlasma}},
                      ListCase{"InTheirOwnOrderOnce", u"xfce,Plasma,gnome,KDE,budgie",
                               std::vector{D::dkGnome, D::dkPlasma, D::dkXfce}},
                      ListCase{"All", u"all", kAll}, ListCase{"AllBesideOthers", u"mate,ALL", kAll},
                      ListCase{"Cinnamon", u"cinnamon,x-cinnamon", std::vector{D::dkCinnamon}},
                      ListCase{"Unknown", u"gnome,lxqt", std::nullopt},
                      ListCase{"Empty", u"", std::nullopt},
                      ListCase{"EmptyPiece", u"gnome,", std::nullopt},
                      ListCase{"NotAscii", u"gn\u00f6me", std::nullopt}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
