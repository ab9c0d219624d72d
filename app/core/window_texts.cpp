#include "app/core/window_texts.h"

#include "app/core/extraction_run.h"
#include "util/utf16_text.h"

const char16_t* WindowCaption() {
    return u"" PELMORA_WINDOW_CAPTION;
}

std::u16string StyleNotFoundText(const std::u16string& name) {
    return u"Style '" + name + u"' not found";
}

namespace StatusText {

std::u16string Progress(const std::u16string& name, int32_t percent) {
    return name + u"..." + utf8ToUtf16(std::to_string(percent)) + u"%";
}

std::u16string Failed(const std::u16string& name) {
    return name + u"... failed";
}

std::u16string Complete(size_t failures) {
    if (failures == 0) return u"Complete!";
    if (failures == 1) return u"Complete! 1 pack failed";
    return u"Complete! " + utf8ToUtf16(std::to_string(failures)) + u" packs failed";
}

std::u16string MembersFailed(size_t failures) {
    return utf8ToUtf16(std::to_string(failures)) + (failures == 1 ? u" member" : u" members") +
           u" failed";
}

std::u16string FailureList(const std::vector<TPackFailure>& failures) {
    std::u16string text;
    for (const auto& failure : failures) {
        if (!text.empty()) text += u'\n';
        text += failure.Pack + u": " + failure.Message;
        for (const auto& member : failure.Members) {
            text += u"\n    " + member.Member + u": " + member.Message;
        }
    }
    return text;
}

}  // namespace StatusText
