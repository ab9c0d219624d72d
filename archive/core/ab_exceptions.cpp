/*
 * Builds every condition's constructor and its message lookup from the one PELMORA_AB_CONDITIONS
 * list, formats the not-enough-space and cabinet messages, classifies caught errors into an error
 * class and code, and turns such a pair back into text for the user, preferring a live exception's
 * own message when one is given.
 */
#include "archive/core/ab_exceptions.h"

#include <iterator>
#include <string>
#include <system_error>
#include <utility>

#include "archive/core/ab_messages.h"

EAbException::EAbException(std::u16string message) : EAbException(std::move(message), 0) {}

EAbException::EAbException(std::u16string message, int32_t errorCode)
    : EGeneralError(std::move(message)), ErrorCode(errorCode) {}

#define PELMORA_AB_DEFINE_CONDITION(Name, Parent, Code, Message) \
    Name::Name() : Parent(std::u16string(Message), Code) {}
PELMORA_AB_CONDITIONS(PELMORA_AB_DEFINE_CONDITION)
#undef PELMORA_AB_DEFINE_CONDITION

std::u16string_view ArchiveErrorMessage(int32_t ErrorCode) {
// Expands into one if per condition, so a code matches at most its own entry; any other code falls
// through to an empty view.
#define PELMORA_AB_CONDITION_MESSAGE(Name, Parent, Code, Message) \
    if (ErrorCode == (Code)) return Message;
    PELMORA_AB_CONDITIONS(PELMORA_AB_CONDITION_MESSAGE)
#undef PELMORA_AB_CONDITION_MESSAGE
    return {};
}

namespace {

constexpr int64_t kMegabyte = 1 << 20;

std::u16string decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Example: 1,048,577 bytes needed gives 2 MB, and 2,097,151 bytes free gives 1 MB.
std::u16string notEnoughSpaceText(int64_t neededBytes, int64_t freeBytes) {
    // Rounded so that the figures never suggest the members fit when they do not.
    const int64_t needed = neededBytes / kMegabyte + (neededBytes % kMegabyte != 0 ? 1 : 0);
    const int64_t available = freeBytes / kMegabyte;
    std::u16string text(AbNotEnoughSpaceS);
    text += decimal(needed);
    text += AbNotEnoughSpaceMiddleS;
    text += decimal(available);
    text += AbNotEnoughSpaceEndS;
    return text;
}

}  // namespace

// 320 is a code no condition in the list has, so ArchiveErrorMessage returns empty for it and
// ItemFailureMessage falls back to "Archive error 320".
EAbNotEnoughSpace::EAbNotEnoughSpace(int64_t neededBytes, int64_t freeBytes)
    : EAbException(notEnoughSpaceText(neededBytes, freeBytes), 320) {}

// The same words as the archive's own user abort, for the user it is one event.
EAbAbortProgress::EAbAbortProgress() : EGeneralError(EAbUserAbort().Message()) {}

// The casts are tried in this order, so an error matching several classes is classified by the
// first match, and archive errors always keep their own code.
TAbErrorClassification ConvertException(const std::exception& E) {
    if (const auto* archiveError = dynamic_cast<const EAbException*>(&E)) {
        return {ecCorvana, archiveError->ErrorCode};
    }
    if (const auto* ioError = dynamic_cast<const EInOutError*>(&E)) {
        return {ecInOutError, ioError->ErrorCode};
    }
    // Errors of the standard library's file-system layer are input/output errors as well.
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&E)) {
        return {ecInOutError, systemError->code().value()};
    }
    if (dynamic_cast<const EFilerError*>(&E)) return {ecFilerError, 0};
    if (dynamic_cast<const EFOpenError*>(&E)) return {ecFileOpenError, 0};
    if (dynamic_cast<const EFCreateError*>(&E)) return {ecFileCreateError, 0};
    return {ecOther, 0};
}

// A null pointer, or a thrown object that is not a std::exception, gives (ecOther, 0).
TAbErrorClassification ConvertException(std::exception_ptr E) {
    try {
        if (E) std::rethrow_exception(E);
    } catch (const std::exception& caught) {
        return ConvertException(caught);
    } catch (...) {
    }
    return {ecOther, 0};
}

namespace {

template <std::size_t N>
std::u16string cabinetErrorMessage(const std::u16string_view (&table)[N], int32_t code) {
    // A code inside the table picks its entry; any other code, such as -1, gives
    // AbUnknownCabinetErrorS followed by the number.
    if (code >= 0 && static_cast<std::size_t>(code) < N) return std::u16string(table[code]);
    std::string number = std::to_string(code);
    return std::u16string(AbUnknownCabinetErrorS) + std::u16string(number.begin(), number.end());
}

}  // namespace

std::u16string FdiErrorMessage(int32_t ErrorCode) {
    return cabinetErrorMessage(AbFdiErrorS, ErrorCode);
}

std::u16string FciErrorMessage(int32_t ErrorCode) {
    return cabinetErrorMessage(AbFciErrorS, ErrorCode);
}

std::u16string ItemFailureMessage(TAbErrorClass ErrorClass, int32_t ErrorCode) {
    switch (ErrorClass) {
        case ecCorvana: {
            std::u16string_view known = ArchiveErrorMessage(ErrorCode);
            if (!known.empty()) return std::u16string(known);
            // For example, the duplicate-name code 7 matches no condition and reads "Archive error
            // 7".
            std::string number = std::to_string(ErrorCode);
            return u"Archive error " + std::u16string(number.begin(), number.end());
        }
        case ecInOutError:
            return systemErrorText(ErrorCode);
        case ecFilerError:
            return u"Read or write error";
        case ecFileCreateError:
            return u"Cannot create the output file";
        case ecFileOpenError:
            return u"Cannot open the file";
        case ecCabError:
            return FdiErrorMessage(ErrorCode);
        case ecOther:
            break;
    }
    return u"Extraction failed";
}

std::u16string ItemFailureMessage(TAbErrorClass ErrorClass, int32_t ErrorCode,
                                  const std::exception_ptr& Live) {
    // Without a live exception, the classification alone decides the text.
    return Live ? exceptionMessage(Live) : ItemFailureMessage(ErrorClass, ErrorCode);
}
