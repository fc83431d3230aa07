#pragma once
// Helpers of the control kit's tests: the built resource tree as the resource folder, pictures
// of one colour, and reading what a widget painted.

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace fs::test {

// Makes the build's resource folder the process's resource folder.
void useBuiltResources();

// A PNG of one colour in dir; returns its path.
QString solidPng(const QTemporaryDir& dir, const QString& name, QColor color, int w = 16,
                 int h = 16);

// What the widget paints, as an image of its size.
QImage rendered(QWidget& w);

}  // namespace fs::test
