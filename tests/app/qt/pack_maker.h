// The shared pack maker (tests/app/support) in Qt's spellings, for QVERIFY and QCOMPARE and
// Qt Test's data rows.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"
#include "support/pack_maker.h"

Q_DECLARE_METATYPE(packmaker::MemberFault)

namespace packmaker::qt {

struct Member {
    QString storedName;  // "/" between folders; stored with "\"
    QByteArray content;
};

inline std::filesystem::path diskPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

inline bool writeFile(const QString& path, const QByteArray& content) {
    try {
        testsupport::writeFile(diskPath(path), std::string_view(content.data(), content.size()));
        return true;
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
        return false;
    }
}

inline QByteArray readFile(const QString& path) {
    try {
        return QByteArray::fromStdString(testsupport::readFile(diskPath(path)));
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
        return QByteArray();
    }
}

// Packs the members with cabtool's LZX into pack; answers whether it worked.
inline bool makePack(const QString& pack, const std::vector<Member>& members) {
    std::vector<packmaker::Member> plain;
    for (const Member& member : members) {
        plain.push_back({member.storedName.toStdString(), member.content.toStdString()});
    }
    try {
        packmaker::makePack(diskPath(pack), plain);
        return true;
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
        return false;
    }
}

// The files (hidden ones too) directly in folder, sorted.
inline QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDir dir(folder);
    if (!dir.exists()) return files;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        files << info.fileName();
    }
    return files;
}

inline QByteArray noise(qsizetype size, uint32_t seed) {
    return QByteArray::fromStdString(packmaker::noise(static_cast<size_t>(size), seed));
}

// One row per fault, in the column "fault", for tests that take every one.
inline void addMemberFaultRows() {
    QTest::addColumn<MemberFault>("fault");
    for (const MemberFaultCase& c : kMemberFaults) QTest::newRow(c.label) << c.fault;
}

// A pack made to fail in part, and which of its members must fail.
struct FailingPack {
    std::vector<Member> members;
    QStringList failing;  // in pack order
};

// A scratch folder holding "Damaged.themepack", made to fail in part with the fault; its
// target folder "Damaged" lies beside it.
struct DamagedPackScratch {
    explicit DamagedPackScratch(MemberFault fault)
        : pack(scratch.filePath(QStringLiteral("Damaged.themepack"))),
          target(scratch.filePath(QStringLiteral("Damaged"))) {
        try {
            const packmaker::FailingPack plain =
                makeFailingPack(diskPath(pack), diskPath(target), fault);
            for (const auto& member : plain.members) {
                made.members.push_back({QString::fromStdString(member.storedName),
                                        QByteArray::fromStdString(member.content)});
            }
            for (const auto& name : plain.failing) made.failing << QString::fromStdString(name);
        } catch (const std::exception& error) {
            qWarning("%s", error.what());
        }
    }

    QTemporaryDir scratch;
    QString pack;
    QString target;
    FailingPack made;  // nothing failing when the pack could not be made
};

}  // namespace packmaker::qt
