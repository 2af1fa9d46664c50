// The view tree: a rectangle with a look (colour, border, corner radius, alpha) and an ordered list of
// subviews drawn over it. Views are made with std::make_shared and owned by their superview; a view removed
// from its superview and held by nobody is gone. A view may build its subviews in its constructor. Main thread
// only, like every view.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

class GestureRecognizer;
class GraphicsContext;
class Window;

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

enum class AutoresizingMask : unsigned {
  None = 0,
  FlexibleLeftMargin = 1u << 0,
  FlexibleWidth = 1u << 1,
  FlexibleRightMargin = 1u << 2,
  FlexibleTopMargin = 1u << 3,
  FlexibleHeight = 1u << 4,
  FlexibleBottomMargin = 1u << 5,
};
constexpr AutoresizingMask operator|(AutoresizingMask a, AutoresizingMask b) {
  return static_cast<AutoresizingMask>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // --- Geometry. The frame is in the superview's coordinates, the bounds in the view's own; their sizes are
  // one. A change of size asks for layout.
  Rect frame() const { return {origin_, bounds_.size}; }
  virtual void setFrame(const Rect& frame);
  // The frame as a person sees it now, part way through an animated change (see Animation.h).
  Rect presentationFrame() const;
  const Rect& bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point center() const { return frame().center(); }
  void setCenter(Point center);

  // --- The tree.
  // Null when the view has no superview, or its superview is not held by a shared_ptr (yet).
  std::shared_ptr<View> superview() const;
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Adds on top of the other subviews, taking the view from its old superview first.
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, size_t index);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const View& sibling);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const View& sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View& view);
  void sendSubviewToBack(const View& view);
  bool isDescendantOf(const View& view) const;  // itself included
  // The window at the root of the tree; null when the tree has none.
  std::shared_ptr<Window> window() const;
  // This view or the first descendant, depth first in subview order, with the tag; null when none.
  std::shared_ptr<View> viewWithTag(long tag);

  // --- Identity.
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
  // The class name without namespaces ("Label", "CustomToastView").
  std::string className() const;

  // --- Look.
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  // The alpha as a person sees it now, part way through an animated change.
  double presentationAlpha() const;
  const Color& backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(const Color& color) { backgroundColor_ = color; }
  virtual Color tintColor() const;  // the nearest set tint up the tree; the platform's blue at the root
  virtual void setTintColor(const Color& color) {
    tintColor_ = color;
    hasTint_ = true;
  }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
  // Layer looks: corner radius, border width and colour (the border is drawn over the subviews).
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width; }
  const Color& borderColor() const { return borderColor_; }
  void setBorderColor(const Color& color) { borderColor_ = color; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  // Kept for the code that sets them; this toolkit lays out in code and does not resize by them.
  AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(AutoresizingMask mask) { autoresizingMask_ = mask; }

  // --- Events.
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  // The deepest visible, interactive view under `point` (in this view's coordinates): later subviews first.
  virtual std::shared_ptr<View> hitTest(Point point);
  virtual bool pointInside(Point point) const;
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const GestureRecognizer& recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

  // --- Coordinates. A null view means the window (the root of the tree).
  Point convertPoint(Point point, const View* to) const;
  Point convertPointFrom(Point point, const View* from) const;
  Rect convertRect(const Rect& rect, const View* to) const;
  Rect convertRectFrom(const Rect& rect, const View* from) const;

  // --- Layout: runs when asked for, before a tree is described, drawn or acted on.
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view, if it asked, and then its subviews that asked.
  void layoutIfNeeded();
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();

  // --- Drawing. drawRect draws the view's own content in its bounds, over its background; what it changes
  // of the view's look shows in that same picture.
  virtual void drawRect(GraphicsContext& context, const Rect& rect);
  void setNeedsDisplay() { ++displayGeneration_; }
  unsigned displayGeneration() const { return displayGeneration_; }

  // --- What describe() and find*() see of the view.
  virtual std::string visibleText() const { return {}; }
  virtual std::string visibleImageName() const { return {}; }
  // A subview that is part of its superview's own look (a button's label); descriptions and searches do not
  // list it.
  bool isPrivateSubview() const { return privateSubview_; }

  // --- Layer animations.
  void addAnimation(const KeyframeAnimation& animation, const std::string& key);
  const KeyframeAnimation* animationForKey(const std::string& key) const;
  void removeAllAnimations() { animations_.clear(); }

  // --- Animations of view properties (see Animation.h). Durations and delays in seconds.
  static void animate(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
                      std::function<void(bool)> completion = {});
  static void animate(double duration, const std::function<void()>& animations,
                      std::function<void(bool)> completion = {});
  static void setAnimationsEnabled(bool enabled);
  static bool areAnimationsEnabled();

 protected:
  // Adds a subview that belongs to this view's own look.
  void addPrivateSubview(const std::shared_ptr<View>& part, size_t index);
  virtual void didMoveToSuperview() {}

 private:
  void detachFromSuperview();
  // The view is about to leave its superview for a tree in `next` (null: in no window).
  void leaveWindow(std::shared_ptr<Window> next) const;
  Point originInRoot() const;

  template <class T>
  struct Animated {
    T from;
    T to;
    AnimationTiming timing;
  };

  Point origin_;
  Rect bounds_;
  std::optional<Animated<Rect>> frameAnimation_;
  std::optional<Animated<double>> alphaAnimation_;
  View* superview_ = nullptr;  // the owner; it clears this when it goes
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
  std::map<std::string, KeyframeAnimation> animations_;
  long tag_ = 0;
  std::string accessibilityIdentifier_;
  bool hidden_ = false;
  double alpha_ = 1;
  Color backgroundColor_ = Color::clearColor();
  Color tintColor_;
  bool hasTint_ = false;
  bool clipsToBounds_ = false;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::blackColor();
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  AutoresizingMask autoresizingMask_ = AutoresizingMask::None;
  bool userInteractionEnabled_ = true;
  bool needsLayout_ = true;
  bool privateSubview_ = false;
  unsigned displayGeneration_ = 0;
};

}  // namespace ui
