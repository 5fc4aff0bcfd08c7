#pragma once
// The picture-button convention shared by the library's own windows: an image
// that shows the picture "<name>_up" at rest and "<name>_down" while any mouse
// button is held on it, and whose action runs on a click: a left-button press
// and release both on the button. Releasing elsewhere only restores the up
// picture. Right and middle buttons show the down picture but never act, as a
// pushed button is only "clicked" by the primary button. The button takes no
// keyboard focus and has no other states. An error thrown by the action goes
// no further than the button: it is shown as "Unexpected Error <number>,
// Image_<name> click".
#include <QLabel>
#include <map>
#include <string>
#include <vector>

#include "platform/Pictures.h"

namespace qor::windows {

// The window's keyed store of pictures (`ilButtons`), keys kept in the order added.
class ImageList {
public:
    // A key added again replaces its picture and keeps its place.
    void add(const std::string& key, platform::PicturePtr picture);
    // Null when no picture has the key.
    platform::PicturePtr picture(const std::string& key) const;
    bool contains(const std::string& key) const { return pictures_.count(key) != 0; }
    const std::vector<std::string>& keys() const { return keys_; }

private:
    std::map<std::string, platform::PicturePtr> pictures_;
    std::vector<std::string> keys_;
};

class PictureButton : public QLabel {
    Q_OBJECT
public:
    // name is the key stem: "ok" shows "ok_up" and "ok_down".
    PictureButton(const ImageList& images, std::string name, QWidget* parent);

    // Shows the picture of the store under key, at that picture's size; a key
    // without a picture leaves the button empty.
    void showPicture(const std::string& key);
    const std::string& shownKey() const { return shown_; }

    // An inert button swallows the mouse and keeps its picture: Cancel's place
    // when the box offers no choice. The mouse still does not reach the window
    // beneath, so pressing it never drags.
    void setInert(bool inert) { inert_ = inert; }
    bool inert() const { return inert_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void emitClicked() noexcept;

    const ImageList& images_;
    std::string name_;
    std::string shown_;
    bool inert_ = false;
    bool leftDown_ = false;
};

}  // namespace qor::windows
