// Pages as the web view receives them: prepared with the reader's resources and labelled with an
// encoding the web engine can read.
#include "engine/chm_document.h"

std::vector<std::string> CHMDocument::extraCSSFiles() const {
  base::MutexLock guard(lock_);
  return pageResources_.extraCSSFiles;
}

void CHMDocument::setExtraCSSFiles(std::vector<std::string> names) {
  base::MutexLock guard(lock_);
  pageResources_.extraCSSFiles = std::move(names);
  injectedElements_.reset();
}

std::vector<std::string> CHMDocument::extraJSFiles() const {
  base::MutexLock guard(lock_);
  return pageResources_.extraJSFiles;
}

void CHMDocument::setExtraJSFiles(std::vector<std::string> names) {
  base::MutexLock guard(lock_);
  pageResources_.extraJSFiles = std::move(names);
  injectedElements_.reset();
}

std::optional<std::string> CHMDocument::extraCSS() const {
  base::MutexLock guard(lock_);
  return pageResources_.extraCSS;
}

void CHMDocument::setExtraCSS(std::optional<std::string> css) {
  base::MutexLock guard(lock_);
  pageResources_.extraCSS = std::move(css);
  injectedElements_.reset();
}

bool CHMDocument::extraTextFormatEnabled() const {
  base::MutexLock guard(lock_);
  return pageResources_.extraTextFormatEnabled;
}

void CHMDocument::setExtraTextFormatEnabled(bool enabled) {
  base::MutexLock guard(lock_);
  pageResources_.extraTextFormatEnabled = enabled;
  injectedElements_.reset();
}

std::shared_ptr<const std::string> CHMDocument::injectedElementsLocked() {
  if (!injectedElements_)
    injectedElements_ = std::make_shared<const std::string>(CHMInjectedElements(pageResources_, format_->pageContext()));
  return injectedElements_;
}

std::optional<base::Data> CHMDocument::htmlDataForData(std::optional<base::Data> data, bool onlyHead) {
  if (!data || data->empty()) return std::nullopt;
  std::shared_ptr<const std::string> injected;
  bool hasScripts;
  {
    base::MutexLock guard(lock_);
    injected = injectedElementsLocked();
    hasScripts = !pageResources_.extraJSFiles.empty();
  }
  // Prepared outside the lock: pages are read on other threads meanwhile.
  auto prepared = CHMPreparedHTMLData(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()),
                                      *injected, hasScripts, format_->pageContext().isEPUB);
  if (!prepared) return std::nullopt;
  return base::Data(prepared->begin(), prepared->end());
}

std::optional<CHMDocument::PreparedObject> CHMDocument::preparedObjectWithPath(std::optional<std::string_view> path) {
  if (!path) return std::nullopt;
  const bool isMHT = isMHTPath(*path);
  const bool isPart = format_->isMHTPartPath(*path);
  if (isPart || (!isMHT && !isHTMLPath(*path))) {
    auto data = dataWithObjectPath(path);
    if (!data) return std::nullopt;
    // A part of an MHT page is served as it is; when it is a page, its own bytes choose its label.
    base::StringEncoding encoding = isPart && isHTMLPath(*path) ? bestMatchingEncodingForHTMLData(*data)
                                                                 : base::kStringEncodingNone;
    return PreparedObject{std::move(*data), encoding};
  }
  // A page is read once (an MHT page from its unpacked file, never the packed object) and its
  // encoding is chosen from those bytes.
  auto raw = isMHT ? mhtPageDataForPath(*path) : rawDataWithObjectPath(*path);
  if (!raw) return std::nullopt;
  base::StringEncoding encoding = bestMatchingEncodingForHTMLData(*raw);
  const base::StringEncodingInfo* info = base::stringEncodingInfo(encoding);
  if (!info || info->webReadable) {
    auto data = htmlDataForData(std::move(raw), false);
    if (!data) return std::nullopt;
    return PreparedObject{std::move(*data), encoding};
  }
  // The web engine cannot read this encoding by its label: hand it the page as UTF-8. Injected
  // text is ASCII, so it reads the same in either.
  auto text = base::decodeString(std::string_view(reinterpret_cast<const char*>(raw->data()), raw->size()), encoding);
  auto data = htmlDataForData(text ? base::Data(text->begin(), text->end()) : std::move(*raw), false);
  if (!data) return std::nullopt;
  return PreparedObject{std::move(*data), text ? base::kUTF8StringEncoding : encoding};
}
