<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>LibraryMessage</name>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write to the folder &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; changed while the PDF was being written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Neither XDG_CONFIG_HOME nor HOME names a folder for the settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings file ends inside a record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid property value &quot;%1&quot; of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Property %1 does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A conversion is already running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot start xdg-open: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG error #%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG image is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot encode an empty bitmap as JPEG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitmap image is not valid: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitmap size %1 x %2 is not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot resample to or from an empty picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not an enhanced metafile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a Windows metafile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metafile pictures (EMF, WMF) cannot be converted yet: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No TrueType face is installed for Unicode text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot convert text to unicode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No random source for the encryption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Generation PDF file in progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Generation PDF file not activated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot access to page in One Pass mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot change this value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page in progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canvas for this page already created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create URL to watermark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask Image cannot have mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknow Mask Image. Out of bound.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mask Image not marked as &quot;Mask Image&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Mask available only for bitmap images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not valid image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CCITT compression work only for bitmap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot compress not monochrome image via CCITT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Soft mask data does not match its size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image is not a soft mask</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not set output stream.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not b/w image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No picture could be converted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is not a %2 picture: its content is of no picture kind this program reads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is not a %2 picture: its content is %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is not a picture of a decoded kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 picture &quot;%2&quot; cannot be read: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 picture &quot;%2&quot; cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PNG picture &quot;%1&quot; is damaged: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PNG picture &quot;%1&quot; has no palette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; has no pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; is too large (%2 x %3 pixels; at most %4 pixels are accepted)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEG image is too large: %1 x %2 pixels, more than %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The picture&apos;s samples cannot be drawn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a PDF document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a PostScript document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an EMF metafile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a WMF metafile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a ZIP archive (or an office document)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a gzip archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an SVG drawing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an XML document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a web page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; the file is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; the file is %2, a kind that cannot be converted</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PictureCaption</name>
    <message>
        <source>%1（第%2页，共%3页）</source>
        <translation>%1 (page %2 of %3)</translation>
    </message>
    <message>
        <source>%1，第%2页</source>
        <translation>%1, page %2</translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>获取产品信息时遇到致命错误，请尝试重新启动软件。</source>
        <translation>A fatal error occurred while reading the product information. Please restart the program.</translation>
    </message>
    <message>
        <source>若仍未能解决问题，请联系产品服务人员。</source>
        <translation>If that does not help, please contact the product support.</translation>
    </message>
    <message>
        <source>操作系统内存资源不足！</source>
        <translation>The operating system is out of memory or resources!</translation>
    </message>
    <message>
        <source>文件找不到！</source>
        <translation>File not found!</translation>
    </message>
    <message>
        <source>路径找不到！</source>
        <translation>Path not found!</translation>
    </message>
    <message>
        <source>文件执行格式错误，不能打开！</source>
        <translation>Invalid file format, cannot open!</translation>
    </message>
    <message>
        <source>文件名错误！</source>
        <translation>Invalid file name!</translation>
    </message>
    <message>
        <source>文件运行错误！</source>
        <translation>Error opening the file!</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file </translation>
    </message>
    <message>
        <source>发生了未知错误</source>
        <translation>An unknown error occurred</translation>
    </message>
    <message>
        <source>folianth_zh_CN.html</source>
        <translation>folianth_en.html</translation>
    </message>
    <message>
        <source>选择文件路径</source>
        <translation>Choose a folder</translation>
    </message>
</context>
<context>
    <name>TMyProgress</name>
    <message>
        <source>正在导出Pdf</source>
        <translation>Exporting PDF</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>你确定终止吗</source>
        <translation>Are you sure you want to stop?</translation>
    </message>
    <message>
        <source>终止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>TProgram</name>
    <message>
        <source>设置无法保存，本次的选择在退出后不会保留。</source>
        <translation>The settings cannot be saved: the choices made in this session will not be kept after exit.</translation>
    </message>
</context>
<context>
    <name>folianth::TFrmAbout</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>按←↑→↓可移动</source>
        <translation>Move with ←↑→↓</translation>
    </message>
    <message>
        <source>Folianth工具</source>
        <translation>Folianth Tools</translation>
    </message>
    <message>
        <source>Folianth 倾力奉献</source>
        <translation>Brought to you by Folianth</translation>
    </message>
    <message>
        <source>网址：</source>
        <translation>Web:</translation>
    </message>
    <message>
        <source>技术支持：</source>
        <translation>Support:</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>版本号：</source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>可用内存：%1MB，共有内存：%2MB</source>
        <translation>Free memory: %1 MB, total memory: %2 MB</translation>
    </message>
</context>
<context>
    <name>folianth::TFrmCreatePDF</name>
    <message>
        <source>生成PDF</source>
        <translation>Create PDF</translation>
    </message>
    <message>
        <source>生成PDF方式</source>
        <translation>How to create</translation>
    </message>
    <message>
        <source>合并一个PDF</source>
        <translation>Merge into one PDF</translation>
    </message>
    <message>
        <source>分别一个PDF</source>
        <translation>One PDF per picture</translation>
    </message>
    <message>
        <source>生成pdf的纸张</source>
        <translation>Paper</translation>
    </message>
    <message>
        <source>图片大小</source>
        <translation>Picture size</translation>
    </message>
    <message>
        <source>图片样式设置</source>
        <translation>Picture layout</translation>
    </message>
    <message>
        <source>按照片方向自动转正</source>
        <translation>Turn photos upright as their EXIF says</translation>
    </message>
    <message>
        <source>EMF/WMF图元文件保持矢量图形</source>
        <translation>Keep EMF/WMF metafiles as vector drawings</translation>
    </message>
    <message>
        <source>保持图片纵横比例</source>
        <translation>Keep the aspect ratio</translation>
    </message>
    <message>
        <source>缩放到纸张大小</source>
        <translation>Scale to the paper size</translation>
    </message>
    <message>
        <source>输出文件</source>
        <translation>Output file</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1不是一个目录</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>%1不是一个文件名</source>
        <translation>%1 is not a file name</translation>
    </message>
    <message>
        <source>其他选项</source>
        <translation>Other options</translation>
    </message>
    <message>
        <source>跳过无法读取的图片</source>
        <translation>Skip pictures that cannot be read</translation>
    </message>
    <message>
        <source>每张图片生成书签</source>
        <translation>A bookmark for each picture</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>图片在A4、A3纸张上的分辨率；“原图”直接使用JPG图片本身的数据</source>
        <translation>The resolution of the pictures on A4 and A3 sheets; “Original” uses the JPG pictures’ own data</translation>
    </message>
    <message>
        <source>A4/A3分辨率</source>
        <translation>Resolution on A4/A3</translation>
    </message>
</context>
<context>
    <name>folianth::TfrmFolianth</name>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>移到最前</source>
        <translation>Move to the top</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>移到最后</source>
        <translation>Move to the bottom</translation>
    </message>
    <message>
        <source>添加图片文件</source>
        <translation>Add picture files</translation>
    </message>
    <message>
        <source>添加图片目录</source>
        <translation>Add picture folder</translation>
    </message>
    <message>
        <source>生成PDF</source>
        <translation>Create PDF</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>删除选择文件</source>
        <translation>Delete selected files</translation>
    </message>
    <message>
        <source>清空文件列表</source>
        <translation>Clear the file list</translation>
    </message>
    <message>
        <source>向上上移</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>向下移动</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>按文件名排序</source>
        <translation>Sort by file name</translation>
    </message>
    <message>
        <source>按时间排序</source>
        <translation>Sort by time</translation>
    </message>
    <message>
        <source>按大小排序</source>
        <translation>Sort by size</translation>
    </message>
    <message>
        <source>关于帮助</source>
        <translation>About</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>排序(&amp;S)</source>
        <translation>&amp;Sort</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message numerus="yes">
        <source>已在%1生成%n个PDF文件</source>
        <translation>
            <numerusform>Wrote %n PDF file into %1</numerusform>
            <numerusform>Wrote %n PDF files into %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已生成%1，共%n页</source>
        <translation>
            <numerusform>Wrote %1, %n page</numerusform>
            <numerusform>Wrote %1, %n pages</numerusform>
        </translation>
    </message>
    <message>
        <source>按文件名自然排序</source>
        <translation>Sort by file name (natural order)</translation>
    </message>
    <message numerus="yes">
        <source>以下%n张图片无法读取，已跳过：</source>
        <translation>
            <numerusform>%n picture could not be read and was skipped:</numerusform>
            <numerusform>%n pictures could not be read and were skipped:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>……另有%n张</source>
        <translation>
            <numerusform>... and %n more</numerusform>
            <numerusform>... and %n more</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>folianth::Tfrmpicdir</name>
    <message>
        <source>添加图片目录</source>
        <translation>Add picture folder</translation>
    </message>
    <message>
        <source>图片所在目录和格式</source>
        <translation>Folder of the pictures and their formats</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>包括子目录</source>
        <translation>Include subfolders</translation>
    </message>
    <message>
        <source>增加方式</source>
        <translation>Adding mode</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Replace the list</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Append</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>目录不能为空</source>
        <translation>The folder must not be empty</translation>
    </message>
    <message>
        <source>目录%1不存在</source>
        <translation>The folder %1 does not exist</translation>
    </message>
</context>
</TS>
