// Taps the app answers: a tap on a highlight opens its menu, a tap on a picture opens the light box.
(function (window) {
  'use strict';
  var document = window.document;
  var WPJ = window.WPJ;
  if (!WPJ || window.TomeletTapsInstalled) return;
  window.TomeletTapsInstalled = true;

  function closest(node, name) {
    for (var element = node && node.nodeType === 1 ? node : node && node.parentElement; element; element = element.parentElement) {
      if (element.nodeName.toLowerCase() === name) return element;
    }
    return null;
  }

  document.addEventListener('click', function (event) {
    var mark = closest(event.target, 'wpjannotation');
    if (mark) {
      event.preventDefault();
      WPJ.callApp('annotation', {id: mark.getAttribute('id') || ''});
      return;
    }
    var image = closest(event.target, 'img');
    var path = image && WPJ.objectPath(image.src);
    if (path) {
      event.preventDefault();
      WPJ.callApp('img', {path: path, point: JSON.stringify(WPJ.documentPoint(event.clientX, event.clientY))});
    }
  }, false);
})(window);

// Where a hit of the whole-book search lies among the matches the page's find shows. The book's search
// counts matches in the page's text without script and style elements, hidden text included; the
// find counts only the text the page renders. TomeletSearch.renderedMatchesBeforeOccurrence(term, n)
// answers how many rendered matches come before the n-th (1-based) occurrence that the book's search
// counted, or null when the page has no such occurrence.
(function (window) {
  'use strict';
  var document = window.document;
  if (window.TomeletSearch) return;

  // Close to the book search's comparison: the composed form, case ignored. Lower-casing may change a
  // text's length, so every folded unit keeps the offset it came from.
  function fold(text) {
    return text.normalize('NFC').toLowerCase();
  }

  function inScriptOrStyle(node) {
    for (var element = node.parentNode; element && element !== document.body; element = element.parentNode) {
      var name = element.nodeName.toLowerCase();
      if (name === 'script' || name === 'style') return true;
    }
    return false;
  }

  // The page's text as the book's search reads it, folded, with each text node's place in it.
  function pageText() {
    var pieces = [], nodes = [], length = 0;
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      if (inScriptOrStyle(node)) continue;
      var data = node.data, folded = data.toLowerCase(), offsets = null;
      if (folded.length !== data.length) {
        folded = '';
        offsets = [];
        for (var i = 0; i < data.length;) {
          var character = String.fromCodePoint(data.codePointAt(i)), lower = character.toLowerCase();
          for (var unit = 0; unit < lower.length; unit++) offsets.push(i);
          folded += lower;
          i += character.length;
        }
      }
      nodes.push({node: node, start: length, offsets: offsets});
      pieces.push(folded);
      length += folded.length;
    }
    return {text: pieces.join(''), nodes: nodes};
  }

  // The text node and offset where the n-th occurrence starts (occurrences never overlap).
  function occurrence(term, n) {
    var wanted = fold(term);
    if (!wanted || !document.body || !(n >= 1)) return null;
    var page = pageText(), at = -1, from = 0;
    for (var found = 0; found < n; found++) {
      at = page.text.indexOf(wanted, from);
      if (at < 0) return null;
      from = at + wanted.length;
    }
    for (var k = page.nodes.length - 1; k >= 0; k--) {
      var entry = page.nodes[k];
      if (entry.start > at) continue;
      var offset = at - entry.start;
      return {node: entry.node, offset: entry.offsets ? entry.offsets[offset] : offset};
    }
    return null;
  }

  // Counts the rendered matches that start before the point with the page's own find, which sees
  // what the find navigator sees; the reader's selection is put back afterwards.
  function renderedMatchesBefore(term, point) {
    var selection = window.getSelection(), saved = [];
    for (var i = 0; i < selection.rangeCount; i++) saved.push(selection.getRangeAt(i).cloneRange());
    var target = document.createRange();
    target.setStart(point.node, point.offset);
    var count = 0;
    selection.removeAllRanges();
    while (window.find(term, false, false, false, false, false, false) && selection.rangeCount) {
      if (selection.getRangeAt(0).compareBoundaryPoints(Range.START_TO_START, target) >= 0) break;
      count++;
    }
    selection.removeAllRanges();
    saved.forEach(function (range) { selection.addRange(range); });
    return count;
  }

  window.TomeletSearch = {
    renderedMatchesBeforeOccurrence: function (term, n) {
      var point = occurrence(String(term), Number(n));
      return point ? renderedMatchesBefore(String(term), point) : null;
    }
  };
})(window);
