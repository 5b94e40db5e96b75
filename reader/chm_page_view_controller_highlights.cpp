// The reading screen's highlights, notes and bookmarks on the page: drawn when a page has loaded and
// kept in step with the store, made from the reader's selection, restyled, deleted, shared and given
// notes, with their margin marks kept beside the page as its content changes size.
//
// Every call into the page is written by web::scriptCall, so ids and ranges, which also arrive from
// sync, restores and uploaded backups, travel as JSON and cannot change what a call does.
#include <algorithm>
#include <chrono>

#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/string_format.h"
#include "platform/base/strings.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pasteboard.h"
#include "platform/web/script_call.h"
#include "reader/chm_edit_note_view_controller.h"
#include "reader/chm_localized_string.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "reader/font_choices.h"
#include "reader/preferences.h"
#include "toolkit/foundation/string_extensions.h"
#include "toolkit/model/property_model.h"
#include "toolkit/ui/view_controller_extensions.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

constexpr const char* kAnnotator = "WPJWebViewAnnotator.";

// The page script's annotator object is named before each function, so a call of
// "deleteAnnotation" runs that function on it; calls made with no arguments pass an empty list.
std::string annotatorCall(const std::string& function, const base::Array& arguments = {}) {
  return web::scriptCall(kAnnotator + function, arguments);
}

// Calls run in the order issued, each a script of its own, without waiting.
void evaluateCalls(web::WebView& webView, const std::vector<std::string>& calls) {
  // Empty entries are skipped, so a builder that returns "" (as annotateCharRangesCall does for a
  // range that is not the page script's) can go into the list unchecked.
  for (const auto& call : calls)
    if (!call.empty()) webView.evaluateJavaScript(call);
}

// The class a highlight's marks carry on the page: type 2 gives "type2". It is used when the page
// draws stored highlights and when it marks a new selection.
std::string styleClass(std::int64_t type) { return "type" + std::to_string(type); }

// The current one: a restore replaces it.

// Saves of the reader's changes run on a later turn of the main queue, after the current call.
void saveQueued() { WPJFMScheduleSave(WPJFMMainContext()); }

// The delete runs inside the context's perform. A record already deleted by the time the block
// runs is left alone, so a second delete of the same record does nothing more. The save is
// scheduled after the block has been queued.
void deleteQueued(const store::ManagedObjectPtr& record) {
  auto context = WPJFMMainContext();
  context->perform([context, record] {
    if (!record->isDeleted()) context->deleteObject(record);
  });
  WPJFMScheduleSave(context);
}

// A rectangle answer of the page: the JSON text of {X, Y, Width, Height}.
std::optional<ui::Rect> rectFromJSON(const base::Value& value) {
  // An answer that is not a dictionary, or that lacks any of the four numbers, gives no rectangle.
  // Callers then treat the range as one the page could not find.
  const base::Dictionary* rect = value.dictionary();
  if (!rect) return std::nullopt;
  auto number = [&](const char* key) -> std::optional<double> {
    auto it = rect->find(key);
    return it == rect->end() ? std::nullopt : it->second.real();
  };
  auto x = number("X"), y = number("Y"), w = number("Width"), h = number("Height");
  if (!x || !y || !w || !h) return std::nullopt;
  return ui::Rect{{*x, *y}, {*w, *h}};
}

// The page answers with JSON inside a string. No answer, or one that is not a string, gives none;
// otherwise fromJSON's result is returned as it is.
std::optional<base::Value> parsedJSONText(const std::optional<base::Value>& answer) {
  if (!answer || !answer->string()) return std::nullopt;
  return base::Value::fromJSON(*answer->string());
}

// No rectangle, or one with a zero or negative width or height, counts as empty, and no margin
// mark is placed for it.
bool isEmptyRect(const std::optional<ui::Rect>& rect) {
  return !rect || rect->size.width <= 0 || rect->size.height <= 0;
}

// A missing note and an empty note both count as no note, so neither gets a margin mark or the
// delete confirmation.
bool hasNote(const CHMAnnotation& annotation) { return !annotation.note().value_or("").empty(); }

}  // namespace

// Only the record is set here; the target, image and frame are given by placeNoteMark and
// placeBookmarkMark.
std::shared_ptr<CHMMarginMark> CHMMarginMark::initWithRecord(std::shared_ptr<CHMManagedPagePosition> record) {
  auto mark = std::make_shared<CHMMarginMark>();
  mark->record_ = std::move(record);
  return mark;
}

// --- the page's records

std::shared_ptr<store::FetchedResultsController> CHMPageViewController::FRCWithClass(const std::string& entityName) {
  // Both the book's record and the shown page's path are needed. Without either there is no
  // controller, and the draw and mark methods then return early because they check for it.
  auto record = document_ ? CHMReaderState::file(*document_) : nullptr;
  auto path = chmWebView_ ? wpj_URLPath(*chmWebView_) : std::nullopt;
  if (!record || !path) return nullptr;
  CHMRegisterRecordClasses();
  // The name joins the entity and the page path: entity "Bookmark" with path "/a/b.htm" gives
  // "Bookmark_/a/b.htm". Any cache left under that name by an earlier controller for the same page
  // is deleted first, so the fetch starts fresh.
  std::string cacheName = entityName + "_" + *path;
  store::FetchedResultsController::deleteCacheWithName(cacheName);
  auto request = store::FetchRequest::fetchRequestWithEntityName(entityName);
  request.predicate = store::Predicate::predicateWithFormat("file.uid = %@ AND pagePath = %@", {record->uid().value_or(""), *path});
  request.sortDescriptors = {store::SortDescriptor{"date", true}};
  auto controller = store::FetchedResultsController::initWithFetchRequest(request, WPJFMMainContext(), std::nullopt, cacheName);
  // The screen is the delegate, so controllerDidChangeObject hears of this page's inserts, updates
  // and deletes. The fetch runs before returning, so fetchedObjects is ready for the draw calls.
  controller->setDelegate(std::static_pointer_cast<store::FetchedResultsControllerDelegate>(sharedAs<CHMPageViewController>()));
  controller->performFetch();
  return controller;
}

void CHMPageViewController::showAnnotationsOfShownPage() {
  // Replacing the controller drops the one for the page shown before, so only the new page's
  // changes reach the delegate. Whatever the lists or the search panel set in
  // annotationToScrollIntoVisible_ is scrolled to.
  annotationsFRC_ = FRCWithClass(CHMAnnotation::kEntityName);
  loadAnnotationsAndScrollVisibleToAnnotation(annotationToScrollIntoVisible_);
}

void CHMPageViewController::showBookmarkMarksOfShownPage() {
  bookmarksFRC_ = FRCWithClass(CHMBookmark::kEntityName);
  loadBookmarksAndScrollVisibleToBookmark(bookmarkToScrollIntoVisible_);
}

// The range must carry a character-range serialization that parses as JSON. The serialized text
// itself, not the parsed value, goes under "ranges". A missing node serialization gives a null
// ancestor.
std::optional<base::Value> CHMPageViewController::charRangeInfo(const CHMAnnotation& annotation) {
  auto range = annotation.domTextRange();
  if (!range || !range->characterRangeSerialization() || !base::Value::fromJSON(*range->characterRangeSerialization()))
    return std::nullopt;
  // This dictionary is one element of annotateCharRangeInfos' argument. annotateCharRangesCall
  // takes the same fields apart for a call on a single highlight.
  return base::Value(base::Dictionary{
      {"ancestor", range->nodeSerialization() ? base::Value(*range->nodeSerialization()) : base::Value()},
      {"ranges", *range->characterRangeSerialization()},
      {"tag", kAnnotationTag},
      {"tagAttributes", base::Dictionary{{"id", annotation.id().value_or("")}, {"class", styleClass(annotation.type())}}}});
}

std::string CHMPageViewController::annotateCharRangesCall(const CHMAnnotation& annotation) {
  auto info = charRangeInfo(annotation);
  if (!info) return "";
  // charRangeInfo only ever builds a dictionary with all four keys, so the dereference and each
  // at() find what they need.
  const base::Dictionary& d = *info->dictionary();
  return annotatorCall("annotateCharRanges", {d.at("ancestor"), d.at("ranges"), kAnnotationTag, d.at("tagAttributes")});
}

void CHMPageViewController::loadAnnotationsAndScrollVisibleToAnnotation(const std::shared_ptr<CHMAnnotation>& annotation) {
  // With no fetched highlights the method returns before showMarginNoteMarks, so the page is not
  // asked anything.
  if (!annotationsFRC_ || !chmWebView_ || annotationsFRC_->fetchedObjects().empty()) return;
  base::Array infos;
  for (const auto& object : annotationsFRC_->fetchedObjects()) {
    auto highlight = std::dynamic_pointer_cast<CHMAnnotation>(object);
    if (auto info = highlight ? charRangeInfo(*highlight) : std::nullopt) infos.push_back(std::move(*info));
  }
  // Ranges that are not the page script's are left out; with none left, the page is not asked.
  if (!infos.empty()) {
    // Every drawable highlight goes into a single call. The scroll call is issued after it, so the
    // page scrolls to a mark that is already drawn; the scroll needs the highlight's id.
    std::vector<std::string> calls = {annotatorCall("annotateCharRangeInfos", {base::Value(std::move(infos))})};
    if (annotation && annotation->id()) calls.push_back(annotatorCall("scrollAnnotationIntoVisible", {*annotation->id()}));
    evaluateCalls(*chmWebView_, calls);
  }
  // Note marks are placed even when no highlight could be drawn, because each mark's place comes
  // from its own range rectangle.
  showMarginNoteMarks();
}

void CHMPageViewController::loadBookmarksAndScrollVisibleToBookmark(const std::shared_ptr<CHMBookmark>& bookmark) {
  // Bookmarks have no markup in the page, only margin marks. The marks are placed before the
  // bounce, because bounceBookmark finds its mark in bookmarkMarks_.
  if (!bookmarksFRC_ || bookmarksFRC_->fetchedObjects().empty()) return;
  showMarginBookmarkMarks();
  if (bookmark) bounceBookmark(bookmark);
}

// --- keeping the page in step with the store

void CHMPageViewController::controllerDidChangeObject(store::FetchedResultsController& controller,
                                                      const store::ManagedObjectPtr& object, std::optional<base::IndexPath>,
                                                      store::FetchedResultsChangeType type, std::optional<base::IndexPath>) {
  using Change = store::FetchedResultsChangeType;
  // A move only changes the fetched order, not the page. Without a web view there is nothing to
  // keep in step.
  if (!chmWebView_ || type == Change::Move) return;
  // The controller is matched by address to tell which of the two fetches reported the change.
  if (annotationsFRC_ && &controller == annotationsFRC_.get()) {
    auto highlight = std::dynamic_pointer_cast<CHMAnnotation>(object);
    if (!highlight) return;
    std::string id = highlight->id().value_or("");
    if (type == Change::Insert) {
      // An inserted highlight is drawn by a call of its own. That call is "" and is skipped when
      // its range is not the page script's; its note mark is placed if it has a note.
      std::string call = annotateCharRangesCall(*highlight);
      if (!call.empty()) chmWebView_->evaluateJavaScript(call);
      if (hasNote(*highlight)) showMarginNoteMarkForAnnotation(highlight);
    } else if (type == Change::Update) {
      // The page gets the id and the type as a decimal string (type 3 sends "3"). The note mark
      // then follows the note: it is placed or moved while a note remains and removed once there
      // is none.
      chmWebView_->evaluateJavaScript(annotatorCall("updateAnnotation", {id, std::to_string(highlight->type())}));
      if (hasNote(*highlight)) showMarginNoteMarkForAnnotation(highlight);
      else removeMark(annotationNoteMarks_, object);
    } else if (type == Change::Delete) {
      chmWebView_->evaluateJavaScript(annotatorCall("deleteAnnotation", {id}));
      removeMark(annotationNoteMarks_, object);
    }
  } else if (bookmarksFRC_ && &controller == bookmarksFRC_.get()) {
    auto bookmark = std::dynamic_pointer_cast<CHMBookmark>(object);
    if (!bookmark) return;
    // A bookmark is only a margin mark: a delete removes it, and an insert or an update places or
    // moves it.
    if (type == Change::Delete) removeMark(bookmarkMarks_, object);
    else showMarginBookmarkMark(bookmark);
  }
}

// The mark is found by its record, not by its key, because a change reports the managed object.
// The first match is erased and the loop returns at once, so the erased iterator is never
// advanced.
void CHMPageViewController::removeMark(std::map<std::string, std::shared_ptr<CHMMarginMark>>& marks,
                                       const store::ManagedObjectPtr& record) {
  for (auto it = marks.begin(); it != marks.end(); ++it) {
    if (it->second->record() == record) {
      it->second->removeFromSuperview();
      marks.erase(it);
      return;
    }
  }
}

// Every mark leaves the scroll view and both maps are emptied. Both controllers are dropped, so
// store changes stop reaching the screen until FRCWithClass makes new ones.
void CHMPageViewController::removeMarginMarks() {
  for (auto* marks : {&annotationNoteMarks_, &bookmarkMarks_}) {
    for (auto& [id, mark] : *marks) mark->removeFromSuperview();
    marks->clear();
  }
  annotationsFRC_.reset();
  bookmarksFRC_.reset();
}

void CHMPageViewController::contentSizeDidChange() {
  if (!chmWebView_) return;
  ui::Size size = chmWebView_->scrollView()->contentSize();
  // Marks move only when the content size really changes. The stored size makes repeated reports
  // of the same size cost no page calls.
  if (size.width == curContentSize_.width && size.height == curContentSize_.height) return;
  curContentSize_ = size;
  showMarginNoteMarks();
  showMarginBookmarkMarks();
}

// --- creating highlights and bookmarks

bool CHMPageViewController::failWithAlert(const std::string& title) {
  // The title is localised, there is no message and one Dismiss button. The method always returns
  // false, so the callers can return its result.
  WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(CHMLocalizedString(title), "", CHMLocalizedString("Dismiss"),
                                                                           sharedAs<ui::ViewController>());
  return false;
}

bool CHMPageViewController::annotateSelection() {
  auto fail = [this] { return failWithAlert("Fail to highlight"); };
  // A highlight without its book's record would be an orphan nobody lists.
  auto file = document_ ? CHMReaderState::existingFile(*document_) : nullptr;
  if (!chmWebView_ || !file) return fail();

  // The id is made before the page call, because the page tags the new marks with it and the
  // stored record must carry the same id.
  std::string id = wpj_UUIDString();
  std::int64_t style = CHMPreferences().lastAnnotationType();
  std::string text = wpj_selectedText(*chmWebView_).value_or("");
  // The page answers with a JSON array. Its first element is the new range; an optional second
  // element is a dictionary naming the stored highlight the selection was joined into and those it
  // swallowed.
  auto answer = parsedJSONText(evalJavaScript(
      *chmWebView_, annotatorCall("annotateSelection", {kAnnotationTag, base::Dictionary{{"class", styleClass(style)}, {"id", id}}})));
  const base::Array* parts = answer ? answer->array() : nullptr;
  auto range = parts && !parts->empty() ? wpj_domTextRangeFromScriptAnswer((*parts)[0]) : nullptr;
  if (!range) return fail();

  std::optional<std::string> joinedID;
  std::vector<std::string> swallowedIDs;
  // A second element that is not a dictionary, or whose fields have the wrong kinds, counts as no
  // join.
  if (const base::Dictionary* join = parts->size() > 1 ? (*parts)[1].dictionary() : nullptr) {
    if (auto it = join->find("annotationIDToUpdate"); it != join->end() && it->second.string()) joinedID = *it->second.string();
    if (auto it = join->find("annotationIDsToDelete"); it != join->end() && it->second.array())
      for (const auto& swallowed : *it->second.array())
        if (swallowed.string()) swallowedIDs.push_back(*swallowed.string());
  }

  auto context = WPJFMMainContext();
  std::shared_ptr<CHMAnnotation> annotation;
  if (joinedID) {
    annotation = CHMAnnotation::annotationByID(*joinedID);
    if (!annotation) {
      // The page joined into a highlight the store no longer has: the page goes back to what the
      // store holds, and nothing is stored or deleted.
      selectedAnnotation_.reset();
      std::vector<std::string> calls;
      for (const auto& gone : swallowedIDs) calls.push_back(annotatorCall("deleteAnnotation", {gone}));
      // The joined highlight's marks are removed as well, and then every stored highlight is drawn
      // again from the store.
      calls.push_back(annotatorCall("deleteAnnotation", {*joinedID}));
      evaluateCalls(*chmWebView_, calls);
      loadAnnotationsAndScrollVisibleToAnnotation(nullptr);
      return fail();
    }
    // The joined highlight covers the whole joined range: its text is the page's, not the selection's.
    if (!range->content()) range->setContent(text);
  } else {
    annotation = std::dynamic_pointer_cast<CHMAnnotation>(context->insertNewObjectForEntityForName(CHMAnnotation::kEntityName));
    // The selection's text is stored unless it is empty and the page already gave the range
    // content; in that case the page's content is kept.
    if (!text.empty() || !range->content()) range->setContent(text);
    annotation->setType(static_cast<std::int16_t>(style));
    annotation->setDate(std::chrono::system_clock::now());
    annotation->setId(id);
    annotation->setPagePath(wpj_URLPath(*chmWebView_));
    // The new highlight is linked to the book's record, the "file" whose uid FRCWithClass's
    // predicate matches.
    file->addAnnotation(annotation);
  }
  // On both paths the page's new range replaces the stored one, so a joined highlight now spans
  // the whole joined range.
  annotation->setDomTextRange(range);

  // Swallowed highlights leave, but what the reader wrote in them stays with the joined one.
  std::string note = annotation->note().value_or("");
  for (const auto& swallowedID : swallowedIDs) {
    auto swallowed = CHMAnnotation::annotationByID(swallowedID);
    if (!swallowed || swallowed == annotation) continue;
    std::string more = swallowed->note().value_or("");
    // Notes are joined by a blank line: "A" and then "B" give "A\n\nB". A swallowed highlight the
    // page also named as the joined one is skipped, not deleted.
    if (!more.empty()) note = note.empty() ? more : note + "\n\n" + more;
    context->deleteObject(swallowed);
  }
  if (joinedID) {
    // The note is only set when it has changed, so an unchanged note does not touch the record.
    if (note != annotation->note().value_or("")) annotation->setNote(note);
    // The page's marks of the joined range carry the surviving id, whatever the page tagged them with.
    std::vector<std::string> calls;
    // Order matters: the swallowed marks and the joined marks are removed, and then the whole
    // range is drawn again under the surviving id with its current type.
    for (const auto& swallowedID : swallowedIDs) calls.push_back(annotatorCall("deleteAnnotation", {swallowedID}));
    calls.push_back(annotatorCall("deleteAnnotation", {*joinedID}));
    calls.push_back(annotateCharRangesCall(*annotation));
    evaluateCalls(*chmWebView_, calls);
  }
  saveQueued();
  // Set after the save is queued, so the highlight menu and the colour picker act on this record.
  selectedAnnotation_ = annotation;
  return true;
}

bool CHMPageViewController::bookmarkSelection() {
  auto fail = [this] { return failWithAlert("Fail to bookmark"); };
  auto file = document_ ? CHMReaderState::existingFile(*document_) : nullptr;
  if (!chmWebView_ || !file) return fail();
  // No markup is made in the page; the bookmark's margin mark appears when the store reports the
  // insert to controllerDidChangeObject.
  auto range = domTextRangeWithCurrentSelection();
  if (!range) return fail();
  auto bookmark = std::dynamic_pointer_cast<CHMBookmark>(WPJFMMainContext()->insertNewObjectForEntityForName(CHMBookmark::kEntityName));
  bookmark->setId(wpj_UUIDString());
  bookmark->setDomTextRange(range);
  bookmark->setDate(std::chrono::system_clock::now());
  bookmark->setPagePath(wpj_URLPath(*chmWebView_));
  file->addBookmark(bookmark);
  saveQueued();
  return true;
}

std::shared_ptr<WPJDOMTextRange> CHMPageViewController::domTextRangeWithCurrentSelection() {
  return chmWebView_ ? wpj_selectionDOMTextRange(*chmWebView_) : nullptr;
}

// --- acting on the selected highlight

std::shared_ptr<CHMAnnotation> CHMPageViewController::currentSelectedAnnotation() {
  auto id = selectedAnnotation_ ? selectedAnnotation_->id() : std::nullopt;
  // The highlight is fetched again by id; when the store no longer has it, the selection is
  // cleared as well.
  selectedAnnotation_ = id ? CHMAnnotation::annotationByID(*id) : nullptr;
  return selectedAnnotation_;
}

void CHMPageViewController::updateAnnotationType(std::int64_t type) {
  auto annotation = currentSelectedAnnotation();
  if (!annotation) return;
  annotation->setType(static_cast<std::int16_t>(type));
  saveQueued();
  // The type chosen here also becomes the style of the next new highlight made by
  // annotateSelection.
  CHMPreferences().setLastAnnotationType(type);
}

void CHMPageViewController::deleteAnnotation(const std::shared_ptr<CHMAnnotation>&) {
  // The method acts on the selected highlight fetched again, whatever record is passed in.
  auto annotation = currentSelectedAnnotation();
  if (!annotation) return;
  // A highlight without a note is deleted at once; one with a note needs the reader's confirmation
  // first.
  if (!hasNote(*annotation)) {
    deleteQueued(annotation);
    return;
  }
  auto range = annotation->domTextRange();
  auto rect = range ? rectInRootViewForDOMTextRange(*range) : std::nullopt;
  // The confirmation sheet points at the range, so when the page cannot place the range nothing is
  // shown and nothing is deleted.
  if (!rect) return;
  auto sheet = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet,
                                                             CHMLocalizedString("The associated note will also be deleted."), "");
  sheet->addDestructiveActionWithTitleBlock(CHMLocalizedString("Delete Highlight and Note"),
                                            [annotation](const auto&, const auto&) { deleteQueued(annotation); });
  sheet->addCancelActionWithTitleBlock(CHMLocalizedString("Cancel"), nullptr);
  presentActionSheetWith(sheet, *rect);
}

void CHMPageViewController::takeNote(const std::shared_ptr<ui::ModelObject>&) {
  auto annotation = currentSelectedAnnotation();
  if (!annotation) return;
  // The editor gets its own navigation stack, presented as a form sheet over the screen.
  auto editor = CHMEditNoteViewController::initWithAnnotation(annotation);
  auto stack = ui::NavigationController::initWithRootViewController(editor);
  stack->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
  present(stack, true);
}

void CHMPageViewController::shareObject(const Shared& object) {
  std::shared_ptr<CHMAnnotation> annotation;
  std::shared_ptr<WPJDOMTextRange> range;
  if (const auto* shared = std::get_if<std::shared_ptr<CHMAnnotation>>(&object)) {
    // A highlight is shared as the store has it now, fetched again by id. A highlight that is
    // gone, or one without an id, shares nothing.
    annotation = *shared && (*shared)->id() ? CHMAnnotation::annotationByID(*(*shared)->id()) : nullptr;
    if (!annotation) return;
    range = annotation->domTextRange();
  } else {
    range = std::get<std::shared_ptr<WPJDOMTextRange>>(object);
  }
  if (!range) return;
  auto rect = rectInRootViewForDOMTextRange(*range);
  if (!rect) return;
  std::string text = range->content().value_or("");
  std::string note = annotation ? annotation->note().value_or("") : "";

  // The sheet's message is the shared text cut by titleTrimmedFromString, so a long passage shows
  // as at most 40 units and "…".
  auto sheet = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet, "", titleTrimmedFromString(text));
  // The action holds the screen weakly, so the sheet kept by the screen does not keep the screen
  // alive; the share does nothing once the screen is gone.
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  ui::Rect anchor = *rect;
  sheet->addActionWithTitleBlock(CHMLocalizedString("Share…"), [weak, text, note, anchor](const auto&, const auto&) {
    auto self = weak.lock();
    if (!self) return;
    std::vector<ui::ActivityItem> items;
    if (!note.empty()) {
      // With a note, the share has two items: the content, and then a separator line and the note.
      items.emplace_back(base::stringWithFormat(CHMLocalizedString("Content:\n%@\n"), {base::Value(text)}));
      items.emplace_back(base::stringWithFormat(CHMLocalizedString("---------------------\n\nNote:\n%@\n"), {base::Value(note)}));
    } else {
      items.emplace_back(text);
    }
    self->presentPopoverWithViewControllerFrom(ui::ActivityViewController::initWithActivityItems(std::move(items)), anchor);
  });
  if (annotation) {
    // Copy is offered only for a highlight. It puts the text, a newline and the note on the
    // pasteboard, or only the text when there is no note.
    sheet->addActionWithTitleBlock(CHMLocalizedString("Copy"), [text, note](const auto&, const auto&) {
      ui::Pasteboard::generalPasteboard()->setString(note.empty() ? text : text + "\n" + note);
    });
  }
  sheet->addCancelActionWithTitleBlock(CHMLocalizedString("Cancel"), nullptr);
  presentActionSheetWith(sheet, *rect);
}

// Trimmed text of at most 40 units is returned whole. A 45-unit text keeps its first 40 and gets
// "…"; when unit 40 is a high surrogate, only 39 are kept.
std::string CHMPageViewController::titleTrimmedFromString(const std::string& text) {
  constexpr std::size_t kLongest = 40;
  std::u16string units = base::toUTF16(base::trimmingWhitespaceAndNewlines(text));
  if (units.size() <= kLongest) return base::fromUTF16(units);
  std::size_t cut = kLongest;
  // A pair of UTF-16 units is one character: never cut between them.
  if (units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
  return base::fromUTF16(units.substr(0, cut)) + "…";
}

// --- rectangles

std::optional<ui::Rect> CHMPageViewController::rectInScrollViewForDOMTextRange(const WPJDOMTextRange& range) {
  if (!chmWebView_) return std::nullopt;
  auto answer = parsedJSONText(
      evalJavaScript(*chmWebView_, annotatorCall("getDOMTextRangeRect", {wpj_dictionaryRepresentation(range)})));
  return answer ? rectFromJSON(*answer) : std::nullopt;
}

std::vector<std::optional<ui::Rect>> CHMPageViewController::rectsInScrollViewForDOMTextRanges(
    const std::vector<std::shared_ptr<WPJDOMTextRange>>& ranges) {
  // There is one slot for each range, and each stays none until the page answers for it. A short
  // or missing answer leaves the rest none, so callers can index by position.
  std::vector<std::optional<ui::Rect>> rects(ranges.size());
  if (!chmWebView_ || ranges.empty()) return rects;
  base::Array list;
  // A missing range is sent as null, which keeps the page's answers lined up with the ranges.
  for (const auto& range : ranges) list.push_back(range ? base::Value(wpj_dictionaryRepresentation(*range)) : base::Value());
  auto answer = parsedJSONText(evalJavaScript(*chmWebView_, annotatorCall("getDOMTextRangeRects", {base::Value(std::move(list))})));
  const base::Array* found = answer ? answer->array() : nullptr;
  for (std::size_t i = 0; found && i < found->size() && i < rects.size(); ++i) rects[i] = rectFromJSON((*found)[i]);
  return rects;
}

std::optional<ui::Rect> CHMPageViewController::rectInRootViewForDOMTextRange(const WPJDOMTextRange& range) {
  auto rect = rectInScrollViewForDOMTextRange(range);
  if (!rect) return std::nullopt;
  // The page's scroll view is not among the web view's subviews: it lies at the web view's origin,
  // so its coordinates reach this view through the web view's.
  ui::Rect inPage = chmWebView_->scrollView()->convertRectToView(*rect, nullptr);
  return view()->convertRectFromView(inPage, chmWebView_.get());
}

// --- margin marks

void CHMPageViewController::addViewBehindBrowserView(const std::shared_ptr<ui::View>& view) {
  // Half transparent, the mark is added to the scroll view so it scrolls with the page's content.
  view->setAlpha(0.5);
  chmWebView_->scrollView()->addSubview(view);
}

double CHMPageViewController::bodyFontAscender() {
  CHMPreferences preferences;
  // The text size is the system's body size while the font follows the system, else the
  // preference. A font name that cannot be loaded falls back to the system font at that size.
  double size = preferences.fontSizeFollowsSystem() ? ui::Font::preferredBodyFontSize() : preferences.fontSize();
  auto font = ui::Font::fontWithName(fontFamilyInUse("bodyFont", preferences.bodyFont().value_or("")), size);
  if (!font) font = ui::Font::systemFontOfSize(size);
  return font->ascender();
}

void CHMPageViewController::showMarginNoteMarkForAnnotation(const std::shared_ptr<CHMAnnotation>& annotation) {
  if (!annotation || !hasNote(*annotation)) return;
  auto range = annotation->domTextRange();
  placeNoteMark(annotation, range ? rectInScrollViewForDOMTextRange(*range) : std::nullopt);
}

void CHMPageViewController::placeNoteMark(const std::shared_ptr<CHMAnnotation>& annotation, const std::optional<ui::Rect>& rect) {
  if (!chmWebView_ || !hasNote(*annotation) || isEmptyRect(rect)) return;
  std::string id = annotation->id().value_or("");
  // The mark is looked up by id, so a repeated call moves the existing mark instead of adding one.
  // The slot operator[] inserts is filled at once.
  auto& mark = annotationNoteMarks_[id];
  if (!mark) {
    mark = CHMMarginMark::initWithRecord(annotation);
    mark->addTarget(ui::TargetAction::member(sharedAs<CHMPageViewController>(), &CHMPageViewController::handleAnnotationNoteAtMargin),
                    ui::ControlEventTouchUpInside);
    addViewBehindBrowserView(mark);
  }
  // The record is replaced each time because the store may hold a newer object for the same id.
  mark->setRecord(annotation);
  auto image = ui::Image::systemImageNamed("ellipsis.circle.fill",
                                           ui::SymbolConfiguration::configurationWithTextStyle(ui::TextStyle::Body));
  // The mark is tinted with the highlight type's colour in the screen's appearance and rendered in
  // that colour as given.
  mark->setImage(image->imageWithTintColor(CHMAnnotation::colorForType(annotation->type(), isDark()))
                     ->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysOriginal));
  mark->sizeToFit();
  ui::Size size = mark->frame().size;
  // The mark sits at x -2, aligned to the first line's text. A range at y 100 with ascender 15 and
  // a mark 20 high gives 100 + 15 - 20 + 5 = 100.
  mark->setFrame({{-2, rect->origin.y + bodyFontAscender() - size.height + 5}, size});
}

void CHMPageViewController::showMarginNoteMarks() {
  if (!annotationsFRC_) return;
  std::vector<std::shared_ptr<CHMAnnotation>> noted;
  std::vector<std::shared_ptr<WPJDOMTextRange>> ranges;
  for (const auto& object : annotationsFRC_->fetchedObjects()) {
    auto annotation = std::dynamic_pointer_cast<CHMAnnotation>(object);
    if (!annotation || !hasNote(*annotation)) continue;
    noted.push_back(annotation);
    ranges.push_back(annotation->domTextRange());
  }
  // One page call covers every noted highlight, and rects[i] belongs to noted[i] because both have
  // one entry per noted highlight.
  auto rects = rectsInScrollViewForDOMTextRanges(ranges);
  for (std::size_t i = 0; i < noted.size(); ++i) placeNoteMark(noted[i], rects[i]);
}

void CHMPageViewController::showMarginBookmarkMark(const std::shared_ptr<CHMBookmark>& bookmark) {
  if (!bookmark) return;
  auto range = bookmark->domTextRange();
  placeBookmarkMark(bookmark, range ? rectInScrollViewForDOMTextRange(*range) : std::nullopt);
}

void CHMPageViewController::placeBookmarkMark(const std::shared_ptr<CHMBookmark>& bookmark, const std::optional<ui::Rect>& rect) {
  if (!chmWebView_ || isEmptyRect(rect)) return;
  auto& mark = bookmarkMarks_[bookmark->id().value_or("")];
  if (!mark) {
    mark = CHMMarginMark::initWithRecord(bookmark);
    mark->setImage(ui::Image::systemImageNamed(
        "bookmark.circle", ui::SymbolConfiguration::configurationWithHierarchicalColor(ui::Color::systemRedColor())));
    mark->setAlpha(0.75);
    mark->addTarget(ui::TargetAction::member(sharedAs<CHMPageViewController>(), &CHMPageViewController::hanleBookmarkAtMargin),
                    ui::ControlEventTouchUpInside);
    addViewBehindBrowserView(mark);
  }
  mark->setRecord(bookmark);
  mark->sizeToFit();
  ui::Size size = mark->frame().size;
  // Bookmark marks sit at x 0, 5 points lower than note marks: y 200, ascender 15 and height 24
  // give 201.
  mark->setFrame({{0, rect->origin.y + bodyFontAscender() - size.height + 10}, size});
}

void CHMPageViewController::showMarginBookmarkMarks() {
  if (!bookmarksFRC_) return;
  std::vector<std::shared_ptr<CHMBookmark>> bookmarks;
  std::vector<std::shared_ptr<WPJDOMTextRange>> ranges;
  for (const auto& object : bookmarksFRC_->fetchedObjects()) {
    if (auto bookmark = std::dynamic_pointer_cast<CHMBookmark>(object)) {
      bookmarks.push_back(bookmark);
      ranges.push_back(bookmark->domTextRange());
    }
  }
  auto rects = rectsInScrollViewForDOMTextRanges(ranges);
  for (std::size_t i = 0; i < bookmarks.size(); ++i) placeBookmarkMark(bookmarks[i], rects[i]);
}

void CHMPageViewController::bounceBookmark(const std::shared_ptr<CHMBookmark>& bookmark) {
  // Only a bookmark whose mark is already placed can bounce; otherwise nothing happens.
  auto it = bookmark ? bookmarkMarks_.find(bookmark->id().value_or("")) : bookmarkMarks_.end();
  if (it == bookmarkMarks_.end() || !chmWebView_) return;
  std::shared_ptr<CHMMarginMark> mark = it->second;
  // The page scrolls so the mark lies half a view height below the top, but never above 0. A mark
  // at 900 in an 800-high view gives an offset of 500.
  double y = std::max(0.0, mark->frame().origin.y - view()->bounds().size.height / 2);
  wpj_setContentOffsetWithoutTriggeringScrollViewDidScroll(*chmWebView_->scrollView(), {0, y});
  // The mark grows to 1.5 times its size at full opacity for 0.3 s, then returns to its size and
  // to the 0.75 alpha that placeBookmarkMark gives it.
  ui::animate(
      0.3,
      [mark] {
        mark->setTransform(ui::AffineTransform::scale(1.5, 1.5));
        mark->setAlpha(1);
      },
      [mark](bool) {
        ui::animate(0.3, [mark] {
          mark->setTransform(ui::AffineTransform::identity());
          mark->setAlpha(0.75);
        });
      });
}

void CHMPageViewController::handleAnnotationNoteAtMargin(const std::shared_ptr<ui::ModelObject>& sender) {
  auto mark = std::dynamic_pointer_cast<CHMMarginMark>(sender);
  // Tapping a note mark selects its highlight and opens the note editor on it.
  auto annotation = mark ? std::dynamic_pointer_cast<CHMAnnotation>(mark->record()) : nullptr;
  if (!annotation) return;
  selectedAnnotation_ = annotation;
  takeNote(nullptr);
}

void CHMPageViewController::hanleBookmarkAtMargin(const std::shared_ptr<ui::ModelObject>& sender) {
  auto mark = std::dynamic_pointer_cast<CHMMarginMark>(sender);
  auto bookmark = mark ? std::dynamic_pointer_cast<CHMBookmark>(mark->record()) : nullptr;
  if (!bookmark || !chmWebView_) return;
  auto sheet = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet,
                                                             bookmark->content().value_or(""), "");
  // The block captures the id, not the record, so the delete is looked up when it is chosen.
  std::optional<std::string> id = bookmark->id();
  sheet->addDestructiveActionWithTitleBlock(CHMLocalizedString("Delete Bookmark"), [id](const auto&, const auto&) {
    // The store's record as it is now: a restore may have replaced the one the mark holds.
    auto current = id ? CHMManagedPagePosition::managedPagePositionWithID(*id, CHMBookmark::kEntityName) : nullptr;
    if (current) deleteQueued(current);
  });
  sheet->addCancelActionWithTitleBlock(CHMLocalizedString("Cancel"), nullptr);
  ui::Rect frame = mark->frame();
  // The mark's frame is in the scroll view's content; subtracting the vertical offset gives where
  // it shows. A mark at 1200 with offset 1000 anchors the sheet at 200.
  frame.origin.y -= chmWebView_->scrollView()->contentOffset().y;
  presentActionSheetWith(sheet, frame);
}
