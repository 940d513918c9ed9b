// SPDX-License-Identifier: Apache-2.0
// A guest form of "another program" for the target-form tests: line edits
// directly on the window and inside two nested panels, a combo box and a
// date field. Started with accessibility on so that it joins the AT-SPI tree.
// The first change of each line edit is told on stdout ("filled Soyadı"), so
// that a test can act between two fields of a send.
//
//   vesikon-qt-target-form [TITLE]
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstdio>

namespace {

QLineEdit* addEdit(QWidget* parent, QFormLayout* form, const char* name, const QString& label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(label);
    form->addRow(label, edit);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, label, told = false]() mutable {
        if (told)
            return;
        told = true;
        std::printf("filled %s\n", label.toUtf8().constData());
        std::fflush(stdout);
    });
    return edit;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vesikon-qt-target-form"));

    QWidget window;
    window.setObjectName(QStringLiteral("MisafirKaydi"));
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                   : QStringLiteral("Misafir Kaydı Qt"));
    auto* form = new QFormLayout(&window);
    // Children in this order (each edit is followed by its label in the
    // accessibility tree, so the positions there differ from these).
    addEdit(&window, form, "soyadi", QStringLiteral("Soyadı"));      // 1
    addEdit(&window, form, "adi", QStringLiteral("Adı"));            // 2
    addEdit(&window, form, "belgeNo", QStringLiteral("Belge No"));   // 3
    addEdit(&window, form, "kimlikNo", QStringLiteral("Kimlik No")); // 4

    auto* panel = new QFrame(&window); // 5
    panel->setObjectName(QStringLiteral("panel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* panelForm = new QFormLayout(panel);
    addEdit(panel, panelForm, "babaAdi", QStringLiteral("Baba Adı")); // 5;1
    addEdit(panel, panelForm, "anaAdi", QStringLiteral("Ana Adı"));   // 5;2
    auto* inner = new QFrame(panel);                                  // 5;3
    inner->setObjectName(QStringLiteral("innerPanel"));
    inner->setFrameShape(QFrame::StyledPanel);
    auto* innerForm = new QFormLayout(inner);
    addEdit(inner, innerForm, "dogumYeri", QStringLiteral("Doğum Yeri")); // 5;3;1
    addEdit(inner, innerForm, "il", QStringLiteral("İl"));                // 5;3;2
    addEdit(inner, innerForm, "uyruk", QStringLiteral("Uyruk"));          // 5;3;3
    addEdit(inner, innerForm, "odaNo", QStringLiteral("Oda No"));         // 5;3;4
    addEdit(inner, innerForm, "telefon", QStringLiteral("Telefon"));      // 5;3;5
    panelForm->addRow(inner);
    form->addRow(panel);

    auto* sex = new QComboBox(&window); // 6
    sex->setObjectName(QStringLiteral("cinsiyet"));
    sex->setAccessibleName(QStringLiteral("Cinsiyet"));
    sex->addItems({QStringLiteral("Seçiniz"), QStringLiteral("Erkek"), QStringLiteral("Kadın")});
    form->addRow(QStringLiteral("Cinsiyet"), sex);

    auto* born = new QDateEdit(&window); // 7
    born->setObjectName(QStringLiteral("dogumTarihi"));
    born->setAccessibleName(QStringLiteral("Doğum Tarihi"));
    born->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    form->addRow(QStringLiteral("Doğum Tarihi"), born);

    addEdit(&window, form, "adres", QStringLiteral("Adres"));    // 8
    addEdit(&window, form, "eposta", QStringLiteral("E-posta")); // 9
    addEdit(&window, form, "gecerlilik", QStringLiteral("Geçerlilik Tarihi")); // 10

    window.resize(460, 560);
    window.show();
    return app.exec();
}
