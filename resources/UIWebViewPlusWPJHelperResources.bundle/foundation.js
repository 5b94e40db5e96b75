// Helpers shared by the page scripts of the reader: calls to the app, book paths, JSON arguments.
(function (window) {
  'use strict';
  if (window.WPJ) return;
  var document = window.document;

  var WPJ = {};

  // The app hears the page by a navigation to this host, which it cancels after reading it.
  WPJ.callApp = function (name, query) {
    var parts = [];
    for (var key in query) {
      if (Object.prototype.hasOwnProperty.call(query, key)) {
        parts.push(encodeURIComponent(key) + '=' + encodeURIComponent(query[key]));
      }
    }
    window.location.href = 'wpjkit://jscall-to-webview/' + name + (parts.length ? '?' + parts.join('&') : '');
  };

  // The object path inside the book of a URL under the app's scheme ("tomelet://<book>/a/b.png" -> "/a/b.png").
  WPJ.objectPath = function (url) {
    var match = /^tomelet:\/\/[^\/?#]*(\/[^?#]*)?/i.exec(url || '');
    if (!match) return null;
    try {
      return decodeURIComponent(match[1] || '/');
    } catch (e) {
      return match[1] || '/';
    }
  };

  // Arguments that the app passes as JSON text, or that a page passes as objects.
  WPJ.parse = function (value) {
    if (typeof value !== 'string') return value;
    try {
      return JSON.parse(value);
    } catch (e) {
      return null;
    }
  };

  // A point of the document (not of the viewport).
  WPJ.documentPoint = function (clientX, clientY) {
    return {X: clientX + window.pageXOffset, Y: clientY + window.pageYOffset};
  };

  WPJ.documentRect = function (rect) {
    return {X: rect.left + window.pageXOffset, Y: rect.top + window.pageYOffset, Width: rect.width, Height: rect.height};
  };

  // Replaces the text of the style element with the id: the reader's user style, restyled in place.
  WPJ.setStyleText = function (id, css) {
    var style = document.getElementById(id);
    if (style) style.textContent = css;
  };

  WPJ.isSelectionActive = function () {
    var selection = window.getSelection();
    return !!selection && selection.rangeCount > 0 && !selection.isCollapsed;
  };

  window.WPJ = WPJ;
})(window);
