// How the Qt view tells queued paths apart: the locale's collation with letter case ignored.
#pragma once

#include <QLocale>

#include "app/core/pack_queue.h"

// Two paths compare equal under `locale`'s collation, letter case ignored (the queue checks
// their lengths first). The window passes the user's locale; tests pass a fixed one.
TNameComparison LocaleNameComparison(const QLocale& locale = QLocale::system());
