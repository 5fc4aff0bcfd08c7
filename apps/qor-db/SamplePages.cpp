/*
 * Writes a small set of linked HTML pages about reaching the ground, plus the map picture they
 * show, under a folder given by the caller. page() wraps each body in one shared head, style and
 * menu, and writeMaps() saves the picture and then the pages. mapFiles() names the same four files
 * as relative paths with backslashes, so a file added to one must be added to the other.
 */
#include "Sample.h"
#include "Sample_p.h"

namespace qor::dbtool::sample {
namespace detail {
namespace {

// Both arguments go in as raw HTML, so an & or < in the text must already be escaped.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
           "</title>\n<style>\n"
           "body { font-family: sans-serif; margin: 10px 16px; color: #14263a; background: #ffffff; font-size: 14px; }\n"
           "h1 { font-size: 18px; margin: 4px 0 6px 0; color: #1f3b5c; border-bottom: 2px solid #e0a526; padding-bottom: 4px; }\n"
           "nav a { margin-right: 14px; color: #1f5fb0; }\n"
           "img { border: 1px solid #b9c3cf; display: block; margin: 6px 0; }\n"
           "p { margin: 6px 0; }\n"
           "li { margin: 3px 0; }\n"
           "</style>\n</head>\n<body>\n<nav><a href=\"index.htm\">Map</a><a href=\"train.htm\">By train</a>"
           "<a href=\"car.htm\">By car and coach</a></nav>\n<h1>" +
           title + "</h1>\n" + body + "</body>\n</html>\n";
}

}  // namespace

// dir is joined by plain concatenation, so it must end with a separator.
void writeMaps(const std::string& dir) {
    // savePicture also creates the maps folder, which therefore exists before the first page is
    // written.
    savePicture(mapPicture(), dir + "maps/map.png");
    writeFile(dir + "maps/index.htm",
              page("Getting to the ground",
                   "<img src=\"map.png\" width=\"440\" height=\"200\" alt=\"Map of the streets around the ground\">\n"
                   "<p>The ground (red) is a ten-minute walk from the station (blue). Gates open 90 minutes "
                   "before kick-off.</p>\n"));
    writeFile(dir + "maps/train.htm",
              page("By train",
                   "<ul>\n<li>Trains every 10 minutes on match days; the last one leaves 60 minutes after the "
                   "final whistle.</li>\n<li>Leave the station by the north exit and follow the dotted route on the "
                   "<a href=\"index.htm\">map</a>.</li>\n<li>Step-free access at both platforms.</li>\n</ul>\n"));
    writeFile(dir + "maps/car.htm",
              page("By car and coach",
                   "<ul>\n<li>Roads around the ground close two hours before kick-off.</li>\n<li>Supporters' coaches "
                   "park on the road beside the park, south of the ground.</li>\n<li>There is no parking at the "
                   "ground itself.</li>\n</ul>\n"));
}

}  // namespace detail

const std::vector<std::string>& mapFiles() {
    static const std::vector<std::string> files = {"maps\\index.htm", "maps\\train.htm", "maps\\car.htm",
                                                   "maps\\map.png"};
    return files;
}

}  // namespace qor::dbtool::sample
