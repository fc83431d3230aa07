#pragma once
// Reading and writing the file of a CXmlDoc: the whole file at once, as raw bytes (no newline
// translation), in the encoding of its byte-order mark or of its declaration, and back in the same.

#include <QByteArray>
#include <QString>
#include <QStringView>

// Encoding flags of a document (CXmlDoc::m_nFlags) and of a file.
enum : unsigned {
    XmlFile_Utf16LE = 0x1,   // read with (and written with) the mark FF FE
    XmlFile_Utf8Bom = 0x4,   // read with (and written with) the mark EF BB BF
    XmlFile_Utf16BE = 0x80,  // read with (and written with) the mark FE FF
    XmlFile_EncodingMask = XmlFile_Utf16LE | XmlFile_Utf8Bom | XmlFile_Utf16BE,
};

// The reader or writer of one file; the file is closed when the object goes.
class CXmlFile {
public:
    enum : unsigned { Mode_Read = 0x10, Mode_Write = 0x20 };

    explicit CXmlFile(unsigned flags);
    ~CXmlFile();
    CXmlFile(const CXmlFile&) = delete;
    CXmlFile& operator=(const CXmlFile&) = delete;

    bool Open(const QString& path);
    // Reads the whole file and decodes it (byte-order mark, declared encoding, UTF-8 test, code page).
    bool ReadText(QString& text);
    // Writes the mark of the encoding flags and the text in the file's encoding.
    bool WriteText(QStringView text);
    bool Close();

    // Decoding and encoding of a file's bytes, without the file.
    void DecodeText(const QByteArray& bytes, QString& text);
    QByteArray EncodeText(QStringView text);

    int m_fd = -1;
    unsigned m_nFlags;         // mode and encoding flags
    qint64 m_nBlockSize = 0;   // bytes of the block read or written
    qint64 m_nFileSize = 0;
    qint64 m_nFilePos = 0;
    int m_nUnitWidth = 1;      // 1, or 2 for UTF-16
    qint64 m_nLastUnits = 0;   // units of the last block
    QString m_strResult;
    QString m_strEncoding;

private:
    void FileError(int err);
};

// The file halves of CXmlDoc::Load and CXmlDoc::Save. `flags` carries the encoding flags in and out;
// `result` receives the events (see CXmlDoc::GetResult).
bool XmlReadTextFile(const QString& path, QString& text, QString* result, unsigned* flags);
bool XmlWriteTextFile(const QString& path, QStringView text, QString* result, unsigned* flags);
