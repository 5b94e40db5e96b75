// The object paths of the page's pictures, for the gallery: a JSON array of strings, percent-encoded.
function WPJGetImagePaths() {
  var paths = [];
  var seen = {};
  var images = document.getElementsByTagName('img');
  for (var i = 0; i < images.length; i++) {
    var src = images[i].getAttribute('src');
    if (!src) continue;
    var match = /^tomelet:\/\/[^\/?#]*(\/[^?#]*)?/i.exec(images[i].src);
    if (!match) continue;
    var path = match[1] || '/';
    try {
      path = decodeURIComponent(path);
    } catch (e) {}
    if (seen[path]) continue;
    seen[path] = true;
    paths.push(path);
  }
  return encodeURIComponent(JSON.stringify(paths));
}
