// Writes one PDF with a page per picture (JPEG or BMP), each page as large as its picture.
//   folianth-sample OUTPUT.pdf PICTURE...

#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "pdf/page/PDFPage.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    using namespace folianth;
    if (argc < 3) {
        std::cerr << "usage: folianth-sample OUTPUT.pdf PICTURE...\n";
        return 2;
    }
    try {
        TPDFDocument doc;
        doc.SetFileName(argv[1]);
        doc.BeginDoc();
        for (int i = 2; i < argc; ++i) {
            if (i > 2) doc.NewPage();
            const int index = doc.AddImage(argv[i], icJpeg);
            TPDFImage& image = doc.Images().Items(index);
            TPDFPage& page = *doc.CurrentPage();
            page.SetWidth(image.Width());
            page.SetHeight(image.Height());
            page.ShowImage(index, 0, 0, image.Width(), image.Height(), 0);
        }
        doc.EndDoc();
        std::cout << argv[1] << ": " << argc - 2 << " pages\n";
    } catch (const std::exception& e) {
        std::cerr << "folianth-sample: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
