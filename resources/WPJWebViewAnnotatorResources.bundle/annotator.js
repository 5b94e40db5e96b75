// The page side of highlights and reading positions. A text range travels as two texts that only this
// script reads: the node serialization (the path of a near block element, ignoring the marks) and
// the character-range serialization (JSON {"start", "end"}: character offsets in that element's text).
// Offsets are taken inside a near element because measuring them from the body took seconds on long pages.
(function (window) {
  'use strict';
  var document = window.document;
  var H = window.WPJHighlighter;
  var WPJ = window.WPJ;

  function selectionRange() {
    // Set up on first use: the scripts run in the head, before there is a body to test against.
    if (window.rangy && !window.rangy.initialized) window.rangy.init();
    if (window.rangy && window.rangy.supported) {
      var selection = window.rangy.getSelection();
      if (!selection.rangeCount || selection.isCollapsed) return null;
      var wrapped = selection.getRangeAt(0);
      var range = document.createRange();
      range.setStart(wrapped.startContainer, wrapped.startOffset);
      range.setEnd(wrapped.endContainer, wrapped.endOffset);
      return range;
    }
    var native = window.getSelection();
    if (!native || !native.rangeCount || native.isCollapsed) return null;
    return native.getRangeAt(0);
  }

  // {ancestor element, start, end} of a DOM range.
  function locate(range) {
    var ancestor = H.nearAncestor(range.commonAncestorContainer);
    return {
      ancestor: ancestor,
      start: H.textOffset(ancestor, range.startContainer, range.startOffset),
      end: H.textOffset(ancestor, range.endContainer, range.endOffset)
    };
  }

  function serialize(place) {
    var range = H.rangeOf(place.ancestor, place.start, place.end);
    return {
      nodeSerialization: H.pathOf(place.ancestor),
      characterRangeSerialization: JSON.stringify({start: place.start, end: place.end}),
      content: range ? range.toString() : ''
    };
  }

  // The reverse of serialize: null when the page no longer has that element or those characters.
  function place(nodeSerialization, characterRangeSerialization) {
    var ancestor = H.elementAtPath(nodeSerialization);
    var chars = WPJ.parse(characterRangeSerialization);
    if (!ancestor || !chars || typeof chars.start !== 'number' || typeof chars.end !== 'number') return null;
    if (!H.rangeOf(ancestor, chars.start, chars.end)) return null;
    return {ancestor: ancestor, start: chars.start, end: chars.end};
  }

  function placeOfTextRange(textRange) {
    textRange = WPJ.parse(textRange);
    if (!textRange) return null;
    return place(textRange.nodeSerialization, textRange.characterRangeSerialization);
  }

  // Where a drawn highlight lies inside the element, or null when some of it lies outside.
  function spanOfMarks(ancestor, marks) {
    var start = Infinity;
    var end = -Infinity;
    for (var i = 0; i < marks.length; i++) {
      if (!ancestor.contains(marks[i])) return null;
      var from = H.textOffset(ancestor, marks[i], 0);
      start = Math.min(start, from);
      end = Math.max(end, from + marks[i].textContent.length);
    }
    return marks.length ? {start: start, end: end} : null;
  }

  function draw(where, tag, attributes) {
    attributes = attributes || {};
    if (attributes.id !== undefined && H.marksWithID(attributes.id).length) return;  // already drawn
    H.wrap(where.ancestor, where.start, where.end, {id: attributes.id, 'class': attributes['class']});
  }

  function rectOf(range) {
    var rect = range.getBoundingClientRect();
    return WPJ.documentRect(rect);
  }

  var Annotator = {};

  // Marks the selection. Answers the JSON text of [range] or [range, {annotationIDToUpdate,
  // annotationIDsToDelete}] when the selection touched stored highlights: they become one, under the
  // first one's id and style; "[]" when nothing is selected.
  Annotator.annotateSelection = function (tag, attributes) {
    var range = selectionRange();
    if (!range) return '[]';
    var where = locate(range);
    if (where.end <= where.start) return '[]';
    attributes = attributes || {};

    var joined = [];
    var all = where.ancestor.getElementsByTagName(H.MARK);
    for (var i = 0; i < all.length; i++) {
      var id = all[i].getAttribute('id');
      if (joined.indexOf(id) < 0) joined.push(id);
    }
    var start = where.start;
    var end = where.end;
    var touched = [];
    joined.forEach(function (id) {
      var span = spanOfMarks(where.ancestor, H.marksWithID(id));
      if (span && span.start <= end && span.end >= start) {
        touched.push({id: id, span: span, className: H.marksWithID(id)[0].getAttribute('class')});
      }
    });
    touched.forEach(function (t) {
      start = Math.min(start, t.span.start);
      end = Math.max(end, t.span.end);
      H.unwrap(H.marksWithID(t.id));
    });

    var union = {ancestor: where.ancestor, start: start, end: end};
    var answer = [serialize(union)];
    if (touched.length) {
      var kept = touched[0];
      H.wrap(union.ancestor, start, end, {id: kept.id, 'class': kept.className});
      answer.push({
        annotationIDToUpdate: kept.id,
        annotationIDsToDelete: touched.slice(1).map(function (t) { return t.id; })
      });
    } else {
      H.wrap(union.ancestor, start, end, {id: attributes.id, 'class': attributes['class']});
    }
    window.getSelection().removeAllRanges();
    return JSON.stringify(answer);
  };

  Annotator.getSelectionDOMTextRange = function () {
    var range = selectionRange();
    if (!range) return {};
    return serialize(locate(range));
  };

  Annotator.getDOMTextRangeRect = function (textRange) {
    var where = placeOfTextRange(textRange);
    if (!where) return undefined;
    return JSON.stringify(rectOf(H.rangeOf(where.ancestor, where.start, where.end)));
  };

  // The rectangles of many ranges in one call (the app places a margin mark beside each): the JSON text
  // of a list with a rectangle, or null, for each range in order.
  Annotator.getDOMTextRangeRects = function (textRanges) {
    textRanges = WPJ.parse(textRanges);
    if (!textRanges || !textRanges.length) return '[]';
    return JSON.stringify(textRanges.map(function (textRange) {
      var where = placeOfTextRange(textRange);
      return where ? rectOf(H.rangeOf(where.ancestor, where.start, where.end)) : null;
    }));
  };

  Annotator.annotateCharRanges = function (nodeSerialization, characterRangeSerialization, tag, attributes) {
    var where = place(nodeSerialization, characterRangeSerialization);
    if (where) draw(where, tag, attributes);
  };

  Annotator.annotateCharRangeInfos = function (infos) {
    infos = WPJ.parse(infos);
    if (!infos || !infos.length) return;
    // Find every place first: drawing one highlight splits the text nodes the next one is found by.
    var places = infos.map(function (info) { return info ? place(info.ancestor, info.ranges) : null; });
    infos.forEach(function (info, i) {
      if (places[i]) draw(places[i], info.tag, info.tagAttributes);
    });
  };

  Annotator.updateAnnotation = function (id, style) {
    H.marksWithID(id).forEach(function (mark) { mark.setAttribute('class', 'type' + String(style)); });
  };

  Annotator.deleteAnnotation = function (id) {
    H.unwrap(H.marksWithID(id));
  };

  Annotator.scrollAnnotationIntoVisible = function (id) {
    var marks = H.marksWithID(id);
    if (marks.length) marks[0].scrollIntoView({block: 'center'});
  };

  // The first text in the viewport, as a reading position (the app adds the page's path and index).
  Annotator.getFirstElementInfoInViewPort = function () {
    var nodes = H.textNodes(document.body);
    var probe = document.createRange();
    for (var i = 0; i < nodes.length; i++) {
      var node = nodes[i];
      if (!/\S/.test(node.data) || /^(SCRIPT|STYLE|NOSCRIPT)$/.test(node.parentNode.nodeName)) continue;
      probe.selectNodeContents(node);
      var rect = probe.getBoundingClientRect();
      if (rect.height === 0 || rect.bottom <= 0) continue;
      var ancestor = H.nearAncestor(node);
      var start = H.textOffset(ancestor, node, 0);
      var where = {ancestor: ancestor, start: start, end: start + Math.min(node.data.length, 64)};
      var rects = Array.prototype.map.call(probe.getClientRects(), WPJ.documentRect);
      return {
        pageTitle: document.title,
        domTextRange: serialize(where),
        boundingRects: rects,
        pageYOffset: Math.round(window.pageYOffset)
      };
    }
    return {pageTitle: document.title, boundingRects: [], pageYOffset: Math.round(window.pageYOffset)};
  };

  // Scrolls back to a position made by getFirstElementInfoInViewPort: to its text when the page still
  // has it, else to the stored offset.
  Annotator.restorePosition = function (position) {
    position = WPJ.parse(position);
    if (!position) return;
    var where = position.domTextRange ? placeOfTextRange(position.domTextRange) : null;
    if (where) {
      var range = H.rangeOf(where.ancestor, where.start, where.end);
      window.scrollTo(window.pageXOffset, Math.max(0, rectOf(range).Y));
    } else if (typeof position.pageYOffset === 'number') {
      window.scrollTo(window.pageXOffset, position.pageYOffset);
    }
  };

  window.WPJWebViewAnnotator = Annotator;
})(window);
