#pragma once

// A window's part found by its object name, the way Qt's own tools reach what a window keeps to
// itself. A part that is missing fails the test, naming it.

#include <QObject>

#include <stdexcept>
#include <string>

namespace ferrolin::test {

template<class T>
T &NamedChild(const QObject &Parent, const char *Name)
{
    if (T *found = Parent.findChild<T *>(QString::fromLatin1(Name)))
        return *found;
    throw std::logic_error(std::string("no part named ") + Name + " in " + Parent.objectName().toStdString());
}

} // namespace ferrolin::test
