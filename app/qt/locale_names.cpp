#include "app/qt/locale_names.h"

#include <QCollator>
#include <QString>
#include <memory>

TNameComparison LocaleNameComparison(const QLocale& locale) {
    auto collator = std::make_shared<QCollator>(locale);
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    return [collator](const std::u16string& a, const std::u16string& b) {
        return collator->compare(QString::fromStdU16String(a), QString::fromStdU16String(b)) == 0;
    };
}
