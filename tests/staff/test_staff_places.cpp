// Where the real window shows a head: every on-screen key played with the mouse, in both
// clefs, with sharps and with flats, shows its head where the model's table of staff places
// puts the note it sounds, and its release leaves the bare clef.
#include <QTest>

#include "tests/model/staff_reference.h"
#include "tests/support/image_diff.h"
#include "tests/support/test_app.h"

using namespace tonkelin;
using namespace tonkelin::test;

class StaffPlacesTest : public QObject {
    Q_OBJECT
private slots:
    void everyKeyShowsItsHeadAtItsPlace_data();
    void everyKeyShowsItsHeadAtItsPlace();
};

void StaffPlacesTest::everyKeyShowsItsHeadAtItsPlace_data() {
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("check2");
    QTest::newRow("treble clef, sharps") << 0 << 0;
    QTest::newRow("treble clef, flats") << 0 << 1;
    QTest::newRow("bass clef, sharps") << 1 << 0;
    QTest::newRow("bass clef, flats") << 1 << 1;
}

void StaffPlacesTest::everyKeyShowsItsHeadAtItsPlace() {
    QFETCH(int, check1);
    QFETCH(int, check2);
    TestApp t;
    Form1& f = t.form();
    if (check1 == 1) t.click(f.Check1());
    if (check2 == 1) t.click(f.Check2());
    QCOMPARE(f.Check1()->value(), check1);
    QCOMPARE(f.Check2()->value(), check2);

    model::StaffReference reference;
    model::StaffImage bare;
    bare.clef = check1;
    for (int key = 0; key < model::kKeyCount; ++key) {
        model::StaffImage withHead = bare;
        withHead.heads.set(size_t(model::headBit(key, check1, check2)));
        t.mouseDown(key);
        const QString shown = firstDifference(f.Picture3()->image(), reference.render(withHead));
        QVERIFY2(shown.isEmpty(), qPrintable(QStringLiteral("key %1: %2").arg(key).arg(shown)));
        t.mouseUp(key);
        const QString released = firstDifference(f.Picture3()->image(), reference.render(bare));
        QVERIFY2(released.isEmpty(),
                 qPrintable(QStringLiteral("key %1 released: %2").arg(key).arg(released)));
    }
}

QTEST_MAIN(StaffPlacesTest)
#include "test_staff_places.moc"
