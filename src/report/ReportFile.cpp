// SPDX-License-Identifier: Apache-2.0
#include "ReportFile.h"

#include "app/BoundedFile.h"
#include "app/Errors.h"
#include "app/PrivateFiles.h"
#include "app/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesikon {
namespace {

// --- writing -------------------------------------------------------------

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

QString alignText(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString valignText(Qt::Alignment a)
{
    if (a & Qt::AlignVCenter)
        return QStringLiteral("middle");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("top");
}

QString frameText(unsigned frame)
{
    QStringList parts;
    if (frame & FrameLeft)
        parts << QStringLiteral("left");
    if (frame & FrameTop)
        parts << QStringLiteral("top");
    if (frame & FrameRight)
        parts << QStringLiteral("right");
    if (frame & FrameBottom)
        parts << QStringLiteral("bottom");
    return parts.join(u' ');
}

void writeUnknown(QXmlStreamWriter& w, const QXmlStreamAttributes& unknown)
{
    for (const QXmlStreamAttribute& a : unknown)
        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
}

void writeBox(QXmlStreamWriter& w, const QRectF& box)
{
    w.writeAttribute(QStringLiteral("x"), number(box.x()));
    w.writeAttribute(QStringLiteral("y"), number(box.y()));
    w.writeAttribute(QStringLiteral("width"), number(box.width()));
    w.writeAttribute(QStringLiteral("height"), number(box.height()));
}

void writeObject(QXmlStreamWriter& w, const ReportObject& o)
{
    switch (o.kind) {
    case ObjectKind::Text:
        w.writeStartElement(QStringLiteral("text"));
        w.writeAttribute(QStringLiteral("name"), o.name);
        writeBox(w, o.box);
        w.writeAttribute(QStringLiteral("font"), o.fontFamily);
        w.writeAttribute(QStringLiteral("size"), QString::number(o.fontPixels));
        w.writeAttribute(QStringLiteral("bold"), o.bold ? QStringLiteral("true") : QStringLiteral("false"));
        w.writeAttribute(QStringLiteral("align"), alignText(o.alignment));
        w.writeAttribute(QStringLiteral("valign"), valignText(o.alignment));
        w.writeAttribute(QStringLiteral("frame"), frameText(o.frame));
        w.writeAttribute(QStringLiteral("framewidth"), number(o.lineWidth));
        writeUnknown(w, o.unknown);
        w.writeCharacters(o.text);
        break;
    case ObjectKind::Line:
        w.writeStartElement(QStringLiteral("line"));
        w.writeAttribute(QStringLiteral("name"), o.name);
        writeBox(w, o.box);
        w.writeAttribute(QStringLiteral("linewidth"), number(o.lineWidth));
        writeUnknown(w, o.unknown);
        break;
    case ObjectKind::Image:
        w.writeStartElement(QStringLiteral("image"));
        w.writeAttribute(QStringLiteral("name"), o.name);
        writeBox(w, o.box);
        w.writeAttribute(QStringLiteral("file"), o.imageFile);
        writeUnknown(w, o.unknown);
        break;
    }
    w.writeEndElement();
}

// --- reading -------------------------------------------------------------

// Reads the attributes of one element, collecting those it does not know.
class Attributes {
public:
    Attributes(QXmlStreamReader& reader, const QString& fileName)
        : reader_(reader), file_(fileName), all_(reader.attributes())
    {
    }

    bool has(QStringView name) const { return all_.hasAttribute(name.toString()); }
    QString text(QStringView name, const QString& fallback = QString())
    {
        known_ << name.toString();
        return all_.hasAttribute(name.toString()) ? all_.value(name.toString()).toString() : fallback;
    }
    double number(QStringView name, double fallback)
    {
        const QString t = text(name);
        if (t.isEmpty())
            return fallback;
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("\"%1\" özelliği sayı değil: \"%2\"").arg(name, t));
        return v;
    }
    int integer(QStringView name, int fallback)
    {
        const QString t = text(name);
        if (t.isEmpty())
            return fallback;
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" özelliği tam sayı değil: \"%2\"").arg(name, t));
        return v;
    }
    bool flag(QStringView name, bool fallback)
    {
        const QString t = text(name);
        if (t.isEmpty())
            return fallback;
        if (t == u"true" || t == u"1")
            return true;
        if (t == u"false" || t == u"0")
            return false;
        fail(QStringLiteral("\"%1\" özelliği true ya da false olmalı: \"%2\"").arg(name, t));
    }
    QRectF box()
    {
        return QRectF(number(u"x", 0), number(u"y", 0), number(u"width", 0),
                      number(u"height", 0));
    }
    QXmlStreamAttributes unknown() const
    {
        QXmlStreamAttributes out;
        for (const QXmlStreamAttribute& a : all_)
            if (!known_.contains(a.qualifiedName().toString()))
                out.append(a);
        return out;
    }

    [[noreturn]] void fail(const QString& what) const
    {
        throw EException(QStringLiteral("Kayıt kartı okunamadı: %1, satır %2: %3")
                             .arg(file_)
                             .arg(reader_.lineNumber())
                             .arg(what));
    }

private:
    QXmlStreamReader& reader_;
    QString file_;
    QXmlStreamAttributes all_;
    QStringList known_;
};

Qt::Alignment readAlignment(Attributes& a)
{
    Qt::Alignment h = Qt::AlignLeft;
    const QString align = a.text(u"align", QStringLiteral("left"));
    if (align == u"center")
        h = Qt::AlignHCenter;
    else if (align == u"right")
        h = Qt::AlignRight;
    else if (align != u"left")
        a.fail(QStringLiteral("bilinmeyen hizalama \"%1\"").arg(align));
    Qt::Alignment v = Qt::AlignTop;
    const QString valign = a.text(u"valign", QStringLiteral("top"));
    if (valign == u"middle")
        v = Qt::AlignVCenter;
    else if (valign == u"bottom")
        v = Qt::AlignBottom;
    else if (valign != u"top")
        a.fail(QStringLiteral("bilinmeyen dikey hizalama \"%1\"").arg(valign));
    return h | v;
}

unsigned readFrame(Attributes& a)
{
    unsigned frame = 0;
    const QStringList parts = a.text(u"frame").split(u' ', Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        if (p == u"left")
            frame |= FrameLeft;
        else if (p == u"top")
            frame |= FrameTop;
        else if (p == u"right")
            frame |= FrameRight;
        else if (p == u"bottom")
            frame |= FrameBottom;
        else
            a.fail(QStringLiteral("bilinmeyen çerçeve kenarı \"%1\"").arg(p));
    }
    return frame;
}

class ReportReader {
public:
    ReportReader(const QByteArray& xml, const QString& fileName) : xml_(xml), file_(fileName) {}

    Report read()
    {
        Report report;
        if (!xml_.readNextStartElement())
            failXml();
        if (xml_.name() != u"report")
            fail(QStringLiteral("kök öğe \"report\" değil"));
        Attributes a(xml_, file_);
        if (!a.has(u"version"))
            fail(QStringLiteral("\"version\" özelliği yok"));
        report.version = a.integer(u"version", kReportFormatVersion);
        if (report.version < 1)
            fail(QStringLiteral("geçersiz sürüm %1").arg(report.version));
        report.unknown = a.unknown();
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"script")
                report.script = xml_.readElementText();
            else if (xml_.name() == u"page")
                report.pages.push_back(readPage());
            else
                xml_.skipCurrentElement();
        }
        if (xml_.hasError())
            failXml();
        // Nothing may follow the report but comments and blanks.
        while (!xml_.atEnd())
            xml_.readNext();
        if (xml_.hasError())
            failXml();
        if (report.pages.empty())
            fail(QStringLiteral("raporda sayfa yok"));
        return report;
    }

private:
    ReportPage readPage()
    {
        ReportPage page;
        Attributes a(xml_, file_);
        page.width = a.number(u"width", 210);
        page.height = a.number(u"height", 297);
        if (page.width <= 0 || page.height <= 0)
            a.fail(QStringLiteral("sayfa boyutu geçersiz"));
        const QString orientation = a.text(u"orientation", QStringLiteral("portrait"));
        if (orientation == u"landscape")
            page.orientation = QPageLayout::Landscape;
        else if (orientation != u"portrait")
            a.fail(QStringLiteral("bilinmeyen sayfa yönü \"%1\"").arg(orientation));
        page.marginLeft = a.number(u"left", 10);
        page.marginTop = a.number(u"top", 10);
        page.marginRight = a.number(u"right", 10);
        page.marginBottom = a.number(u"bottom", 10);
        page.unknown = a.unknown();
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"band")
                page.bands.push_back(readBand());
            else
                xml_.skipCurrentElement();
        }
        return page;
    }

    ReportBand readBand()
    {
        ReportBand band;
        Attributes a(xml_, file_);
        band.name = a.text(u"name");
        band.top = a.number(u"top", 0);
        band.height = a.number(u"height", 0);
        band.unknown = a.unknown();
        while (xml_.readNextStartElement()) {
            const QStringView name = xml_.name();
            if (name == u"text" || name == u"line" || name == u"image") {
                if (++objects_ > kMaxCardObjects)
                    fail(QStringLiteral("kartta %1 öğeden fazlası var; kartı tasarım "
                                        "penceresinde sadeleştiriniz")
                             .arg(kMaxCardObjects));
                band.objects.push_back(readObject());
            } else {
                xml_.skipCurrentElement();
            }
        }
        return band;
    }

    ReportObject readObject()
    {
        ReportObject o;
        Attributes a(xml_, file_);
        o.name = a.text(u"name");
        o.box = a.box();
        const QStringView element = xml_.name();
        if (element == u"text") {
            o.kind = ObjectKind::Text;
            o.fontFamily = a.text(u"font", QStringLiteral("Arial"));
            o.fontPixels = a.integer(u"size", 13);
            if (o.fontPixels <= 0 || o.fontPixels > 1000)
                a.fail(QStringLiteral("yazı boyutu geçersiz: %1").arg(o.fontPixels));
            o.bold = a.flag(u"bold", false);
            o.alignment = readAlignment(a);
            o.frame = readFrame(a);
            o.lineWidth = a.number(u"framewidth", 0.26);
            o.unknown = a.unknown();
            o.text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
        } else {
            o.kind = element == u"line" ? ObjectKind::Line : ObjectKind::Image;
            if (o.kind == ObjectKind::Line)
                o.lineWidth = a.number(u"linewidth", 0.26);
            else
                o.imageFile = a.text(u"file");
            o.unknown = a.unknown();
            xml_.skipCurrentElement();
        }
        if (xml_.hasError())
            failXml();
        return o;
    }

    [[noreturn]] void fail(const QString& what)
    {
        throw EException(QStringLiteral("Kayıt kartı okunamadı: %1, satır %2: %3")
                             .arg(file_)
                             .arg(xml_.lineNumber())
                             .arg(what));
    }
    [[noreturn]] void failXml()
    {
        if (!xml_.hasError())
            fail(QStringLiteral("belge boş"));
        fail(QStringLiteral("XML hatası: %1").arg(xml_.errorString()));
    }

    QXmlStreamReader xml_;
    QString file_;
    int objects_ = 0;
};

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void writeFailed(const QString& path, int error)
{
    throw EException(QStringLiteral("Kayıt kartı dosyasına yazılamıyor: %1 (%2)")
                         .arg(path, errorText(error)));
}

} // namespace

QString reportFilePath()
{
    return programPath(QStringLiteral("Forms/RegCard.frx"));
}

QByteArray reportXml(const Report& report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QString::number(report.version));
    writeUnknown(w, report.unknown);
    w.writeTextElement(QStringLiteral("script"), report.script);
    for (const ReportPage& page : report.pages) {
        w.writeStartElement(QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("width"), number(page.width));
        w.writeAttribute(QStringLiteral("height"), number(page.height));
        w.writeAttribute(QStringLiteral("orientation"), page.orientation == QPageLayout::Landscape
                                                            ? QStringLiteral("landscape")
                                                            : QStringLiteral("portrait"));
        w.writeAttribute(QStringLiteral("left"), number(page.marginLeft));
        w.writeAttribute(QStringLiteral("top"), number(page.marginTop));
        w.writeAttribute(QStringLiteral("right"), number(page.marginRight));
        w.writeAttribute(QStringLiteral("bottom"), number(page.marginBottom));
        writeUnknown(w, page.unknown);
        for (const ReportBand& band : page.bands) {
            w.writeStartElement(QStringLiteral("band"));
            w.writeAttribute(QStringLiteral("name"), band.name);
            w.writeAttribute(QStringLiteral("top"), number(band.top));
            w.writeAttribute(QStringLiteral("height"), number(band.height));
            writeUnknown(w, band.unknown);
            for (const ReportObject& object : band.objects)
                writeObject(w, object);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

Report parseReport(const QByteArray& xml, const QString& fileName)
{
    return ReportReader(xml, fileName).read();
}

Report readReport(const QString& path)
{
    const BoundedFile file = readBoundedFile(path, kMaxCardFileBytes);
    switch (file.outcome) {
    case BoundedFile::Outcome::Read:
        return parseReport(file.bytes, path);
    case BoundedFile::Outcome::NotAFile:
        throw EException(QStringLiteral("Kayıt kartı dosyası bir dosya değil: %1. Onu "
                                        "kaldırınız; program yerleşik kartı yeniden yazar.")
                             .arg(path));
    case BoundedFile::Outcome::TooLarge:
        throw EException(QStringLiteral("Kayıt kartı dosyası çok büyük (%2 MB; en çok %3 MB): "
                                        "%1. Dosyayı kaldırırsanız program yerleşik kartı "
                                        "yeniden yazar.")
                             .arg(path)
                             .arg((file.size + (1 << 20) - 1) >> 20)
                             .arg(kMaxCardFileBytes >> 20));
    case BoundedFile::Outcome::Missing:
        throw EException(
            QStringLiteral("Kayıt kartı dosyası açılamıyor: %1 (%2)").arg(path, errorText(ENOENT)));
    case BoundedFile::Outcome::Failed:
        break;
    }
    throw EException(
        QStringLiteral("Kayıt kartı dosyası açılamıyor: %1 (%2)").arg(path, file.errorText()));
}

void writeReport(const Report& report, const QString& path)
{
    writeReportBytes(path, reportXml(report));
}

void writeReportBytes(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QString temp = path + QStringLiteral(".%1.tmp").arg(
                                    QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray tmp = QFile::encodeName(temp);
    const int fd = openPrivateFile(temp, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
        writeFailed(path, errno);
    // An existing file keeps its rights; a new one stays private.
    struct stat old {};
    if (::stat(target.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    qsizetype done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(tmp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(tmp.constData());
        writeFailed(path, error);
    }
}

Report loadCard()
{
    const QString path = reportFilePath();
    if (!QFileInfo::exists(path)) {
        const QString folder = QFileInfo(path).absolutePath();
        int error = 0;
        if (!makePrivatePath(folder, &error))
            throw EException(QStringLiteral("Kayıt kartı klasörü oluşturulamıyor: %1 (%2)")
                                 .arg(folder, errorText(error)));
        writeReport(builtInCard(), path);
    }
    return readReport(path);
}

} // namespace vesikon
