// Marks text of the page: character offsets inside an element, element paths that ignore the marks
// themselves, and wrapping or unwrapping a stretch of text in mark elements.
(function (window) {
  'use strict';
  if (window.WPJHighlighter) return;
  var document = window.document;
  var MARK = 'wpjannotation';
  var UNMARKABLE = {SCRIPT: true, STYLE: true, TEXTAREA: true, NOSCRIPT: true};

  function isMark(node) {
    return !!node && node.nodeType === 1 && node.nodeName.toLowerCase() === MARK;
  }

  // Element children as the page had them: marks wrap only text, so leaving them out keeps indices stable.
  function elementChildren(element) {
    var result = [];
    for (var child = element.firstElementChild; child; child = child.nextElementSibling) {
      if (!isMark(child)) result.push(child);
    }
    return result;
  }

  function pathOf(element) {
    var body = document.body;
    var parts = [];
    while (element && element !== body) {
      var parent = element.parentElement;
      if (!parent) return null;
      parts.unshift(elementChildren(parent).indexOf(element));
      element = parent;
    }
    return element === body ? parts.join('/') : null;
  }

  function elementAtPath(path) {
    var element = document.body;
    if (typeof path !== 'string' || !element) return null;
    var parts = path === '' ? [] : path.split('/');
    for (var i = 0; i < parts.length; i++) {
      if (!/^\d+$/.test(parts[i])) return null;
      element = elementChildren(element)[Number(parts[i])];
      if (!element) return null;
    }
    return element;
  }

  function isInline(element) {
    var display = window.getComputedStyle(element).display || '';
    return display.indexOf('inline') === 0 || display === 'contents';
  }

  // The nearest block element around a node: offsets stay short, so measuring them stays fast.
  function nearAncestor(node) {
    var body = document.body;
    var element = node && node.nodeType === 1 ? node : node && node.parentNode;
    while (element && element !== body && element.nodeType === 1 && (isMark(element) || isInline(element))) {
      element = element.parentNode;
    }
    if (!element || element.nodeType !== 1 || !body.contains(element)) return body;
    return element;
  }

  function textOffset(root, container, offset) {
    var range = document.createRange();
    range.setStart(root, 0);
    range.setEnd(container, offset);
    return range.toString().length;
  }

  function textNodes(root) {
    var nodes = [];
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
    return nodes;
  }

  // A DOM range over the characters [start, end) of the root's text, or null when they are not there.
  function rangeOf(root, start, end) {
    if (!root || !(start >= 0) || !(end >= start)) return null;
    var nodes = textNodes(root);
    var range = document.createRange();
    var position = 0;
    var haveStart = false;
    for (var i = 0; i < nodes.length; i++) {
      var length = nodes[i].data.length;
      if (!haveStart && start <= position + length) {
        range.setStart(nodes[i], start - position);
        haveStart = true;
      }
      if (haveStart && end <= position + length) {
        range.setEnd(nodes[i], end - position);
        return range;
      }
      position += length;
    }
    return null;
  }

  function wrap(root, start, end, attributes) {
    var nodes = textNodes(root);
    var position = 0;
    var pieces = [];
    for (var i = 0; i < nodes.length; i++) {
      var node = nodes[i];
      var length = node.data.length;
      var from = Math.max(start, position) - position;
      var to = Math.min(end, position + length) - position;
      position += length;
      if (to <= from || UNMARKABLE[node.parentNode.nodeName]) continue;
      if (to < length) node.splitText(to);
      if (from > 0) node = node.splitText(from);
      if (!/\S/.test(node.data)) continue;
      pieces.push(node);
    }
    var marks = [];
    pieces.forEach(function (node) {
      var mark = document.createElement(MARK);
      for (var name in attributes) {
        if (Object.prototype.hasOwnProperty.call(attributes, name)) mark.setAttribute(name, String(attributes[name]));
      }
      node.parentNode.replaceChild(mark, node);
      mark.appendChild(node);
      marks.push(mark);
    });
    return marks;
  }

  function marksWithID(id) {
    var all = document.getElementsByTagName(MARK);
    var result = [];
    for (var i = 0; i < all.length; i++) {
      if (all[i].getAttribute('id') === String(id)) result.push(all[i]);
    }
    return result;
  }

  function unwrap(marks) {
    var parents = [];
    marks.forEach(function (mark) {
      var parent = mark.parentNode;
      if (!parent) return;
      while (mark.firstChild) parent.insertBefore(mark.firstChild, mark);
      parent.removeChild(mark);
      if (parents.indexOf(parent) < 0) parents.push(parent);
    });
    parents.forEach(function (parent) { parent.normalize(); });
  }

  window.WPJHighlighter = {
    MARK: MARK,
    isMark: isMark,
    pathOf: pathOf,
    elementAtPath: elementAtPath,
    nearAncestor: nearAncestor,
    textOffset: textOffset,
    textNodes: textNodes,
    rangeOf: rangeOf,
    wrap: wrap,
    marksWithID: marksWithID,
    unwrap: unwrap
  };
})(window);
