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
