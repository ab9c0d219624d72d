// Every text the window shows, for every view: the caption, the status label's texts, the
// failure tooltip, the gallery link and its address, and the visual style's name and box.
// Texts that carry a pack's names are plain text; a view shows them as such, never as markup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TPackFailure;

// "Pelmora" and the first two figures of the program's version, as in "Pelmora2.1".
const char16_t* WindowCaption();

// The status label before the first drop.
inline constexpr char16_t kInitialStatus[] = u". . .";
// The gallery link's text; the two spaces after the plus are the link's own.
inline constexpr char16_t kGalleryLinkText[] = u"1700+  Free Windows Themes";
// The address the gallery link opens: Microsoft's own collection of free desktop themes.
inline constexpr char16_t kGalleryAddress[] =
    u"https://support.microsoft.com/windows/desktop-themes-94880287-6046-1d35-6d2f-35dee759701e";

// The one visual style the program carries, requested by this name at start-up.
inline constexpr char16_t kVisualStyleName[] = u"Windows10 Blue";
// The box shown when the style cannot be found: "Style 'Windows10 Blue' not found".
std::u16string StyleNotFoundText(const std::u16string& name);

// The status label's texts.
namespace StatusText {
// "Autumn...45%"
std::u16string Progress(const std::u16string& name, int32_t percent);
// "Autumn... failed"
std::u16string Failed(const std::u16string& name);
// "Complete!", "Complete! 1 pack failed", "Complete! 3 packs failed"
std::u16string Complete(size_t failures);
// What a pack whose members failed reports for itself: "1 member failed", "2 members failed".
std::u16string MembersFailed(size_t failures);
// One line per failed pack, "pack: message", each followed by one indented line per failed
// member, "    member: message".
std::u16string FailureList(const std::vector<TPackFailure>& failures);
}  // namespace StatusText
