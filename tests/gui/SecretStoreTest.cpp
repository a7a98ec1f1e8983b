/*
 * Writes, reads, overwrites and removes values through SecretStore, first with the keyring turned
 * off and then with it allowed. A second test looks at the fallback file itself: its mode bits,
 * and how the store goes on once the content is broken.
 */
#include <sys/stat.h>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "app/secrets/SecretStore.h"

using namespace corvanta;

class SecretStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Whatever answers (a keyring, or the file when none does), values go in and come back.
    void valuesRoundTripWithOrWithoutAKeyring() {
        QTemporaryDir dir;
        const std::filesystem::path file = dir.filePath("secrets.json").toStdString();
        // A random key keeps clear of real entries in the user's keyring and of other runs.
        const std::string key = "test-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        // Both passes share the file and the key, so each has to remove its value before it ends.
        for (const bool keyring : {false, true}) {
            SecretStore store(file, keyring, std::chrono::milliseconds(2000));
            QVERIFY(!store.Read(key));
            QVERIFY(store.Write(key, "a=1; b=\"2\"\n令牌"));
            QCOMPARE(store.Read(key).value_or(""), std::string("a=1; b=\"2\"\n令牌"));
            QVERIFY(store.Write(key, ""));
            // An empty value is still a stored one: "missing" would show up here if the store took
            // it for none.
            QCOMPARE(store.Read(key).value_or("missing"), std::string());
            QVERIFY(store.Remove(key));
            QVERIFY(!store.Read(key));
        }
    }

    void theFallbackFileIsTheOwnersAloneAndSurvivesDamage() {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so the first write has to create it.
        const std::filesystem::path file = dir.filePath("sub/secrets.json").toStdString();
        SecretStore store(file, false);
        QVERIFY(store.Write(SecretStore::kToken, "t"));
        QVERIFY(store.Write(SecretStore::kCookie, "c"));
        QCOMPARE(store.Read(SecretStore::kToken).value_or(""), std::string("t"));
        struct stat info {};
        QCOMPARE(::stat(file.c_str(), &info), 0);
        QCOMPARE(info.st_mode & 0777u, 0600u);

        QFile damaged(QString::fromStdString(file.string()));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("{not json");
        damaged.close();
        QVERIFY(!store.Read(SecretStore::kToken));
        // Unreadable content must not block later writes.
        QVERIFY(store.Write(SecretStore::kToken, "again"));
        QCOMPARE(store.Read(SecretStore::kToken).value_or(""), std::string("again"));
    }
};

QTEST_GUILESS_MAIN(SecretStoreTest)
#include "SecretStoreTest.moc"
