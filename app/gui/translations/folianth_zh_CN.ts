<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>LibraryMessage</name>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>无法打开文件&quot;%1&quot;。%2</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;</source>
        <translation>无法打开文件&quot;%1&quot;</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;</source>
        <translation>无法创建文件&quot;%1&quot;</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;</source>
        <translation>无法写入文件&quot;%1&quot;</translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;</source>
        <translation>无法读取文件&quot;%1&quot;</translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot;: %2</source>
        <translation>无法创建目录&quot;%1&quot;：%2</translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot;</source>
        <translation>无法创建目录&quot;%1&quot;</translation>
    </message>
    <message>
        <source>Cannot write to the folder &quot;%1&quot;</source>
        <translation>无法写入目录&quot;%1&quot;</translation>
    </message>
    <message>
        <source>Not a file: %1</source>
        <translation>不是文件：%1</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; changed while the PDF was being written</source>
        <translation>生成PDF期间文件&quot;%1&quot;被改动</translation>
    </message>
    <message>
        <source>Neither XDG_CONFIG_HOME nor HOME names a folder for the settings</source>
        <translation>XDG_CONFIG_HOME和HOME均未指明设置文件的目录</translation>
    </message>
    <message>
        <source>The settings file ends inside a record</source>
        <translation>设置文件不完整</translation>
    </message>
    <message>
        <source>Invalid property value &quot;%1&quot; of %2</source>
        <translation>%2的属性值&quot;%1&quot;无效</translation>
    </message>
    <message>
        <source>Property %1 does not exist</source>
        <translation>属性%1不存在</translation>
    </message>
    <message>
        <source>A conversion is already running</source>
        <translation>已有一个转换正在进行</translation>
    </message>
    <message>
        <source>Cannot start xdg-open: %1</source>
        <translation>无法启动xdg-open：%1</translation>
    </message>
    <message>
        <source>JPEG error #%1</source>
        <translation>JPEG错误#%1</translation>
    </message>
    <message>
        <source>JPEG image is empty</source>
        <translation>JPEG图片为空</translation>
    </message>
    <message>
        <source>Cannot encode an empty bitmap as JPEG</source>
        <translation>无法将空位图编码为JPEG</translation>
    </message>
    <message>
        <source>Bitmap image is not valid: %1</source>
        <translation>位图图片无效：%1</translation>
    </message>
    <message>
        <source>Bitmap size %1 x %2 is not supported</source>
        <translation>不支持%1 x %2大小的位图</translation>
    </message>
    <message>
        <source>Cannot resample to or from an empty picture</source>
        <translation>无法缩放空图片</translation>
    </message>
    <message>
        <source>Not an enhanced metafile</source>
        <translation>不是增强型图元文件</translation>
    </message>
    <message>
        <source>Not a Windows metafile</source>
        <translation>不是Windows图元文件</translation>
    </message>
    <message>
        <source>Metafile pictures (EMF, WMF) cannot be converted yet: %1</source>
        <translation>暂不能转换图元文件图片（EMF、WMF）：%1</translation>
    </message>
    <message>
        <source>No TrueType face is installed for Unicode text</source>
        <translation>未安装可用于Unicode文本的TrueType字体</translation>
    </message>
    <message>
        <source>Cannot convert text to unicode</source>
        <translation>无法将文本转换为Unicode</translation>
    </message>
    <message>
        <source>No random source for the encryption</source>
        <translation>没有可用于加密的随机数来源</translation>
    </message>
    <message>
        <source>Generation PDF file in progress</source>
        <translation>PDF文件正在生成</translation>
    </message>
    <message>
        <source>Generation PDF file not activated</source>
        <translation>PDF文件生成尚未开始</translation>
    </message>
    <message>
        <source>Cannot access to page in One Pass mode</source>
        <translation>单遍模式下无法访问页面</translation>
    </message>
    <message>
        <source>Out of range</source>
        <translation>超出范围</translation>
    </message>
    <message>
        <source>Cannot change this value</source>
        <translation>无法更改此值</translation>
    </message>
    <message>
        <source>Page in progress</source>
        <translation>页面正在生成</translation>
    </message>
    <message>
        <source>Canvas for this page already created</source>
        <translation>此页面的画布已创建</translation>
    </message>
    <message>
        <source>Cannot create URL to watermark</source>
        <translation>无法为水印创建链接</translation>
    </message>
    <message>
        <source>Mask Image cannot have mask</source>
        <translation>蒙版图片不能再有蒙版</translation>
    </message>
    <message>
        <source>Unknow Mask Image. Out of bound.</source>
        <translation>未知蒙版图片，超出范围。</translation>
    </message>
    <message>
        <source>Mask Image not marked as &quot;Mask Image&quot;.</source>
        <translation>蒙版图片未标记为&quot;蒙版图片&quot;。</translation>
    </message>
    <message>
        <source>Create Mask available only for bitmap images</source>
        <translation>只有位图图片可以创建蒙版</translation>
    </message>
    <message>
        <source>Not valid image.</source>
        <translation>图片无效。</translation>
    </message>
    <message>
        <source>CCITT compression work only for bitmap</source>
        <translation>CCITT压缩只适用于位图</translation>
    </message>
    <message>
        <source>Cannot compress not monochrome image via CCITT</source>
        <translation>非单色图片无法用CCITT压缩</translation>
    </message>
    <message>
        <source>Soft mask data does not match its size</source>
        <translation>软蒙版数据与其大小不符</translation>
    </message>
    <message>
        <source>Image is not a soft mask</source>
        <translation>图片不是软蒙版</translation>
    </message>
    <message>
        <source>Not set output stream.</source>
        <translation>未设置输出流。</translation>
    </message>
    <message>
        <source>Not b/w image.</source>
        <translation>不是黑白图片。</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>无法创建文件&quot;%1&quot;。%2</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation>无法写入文件&quot;%1&quot;。%2</translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;. %2</source>
        <translation>无法读取文件&quot;%1&quot;。%2</translation>
    </message>
    <message>
        <source>No picture could be converted</source>
        <translation>没有一张图片能够转换</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is not a %2 picture: its content is of no picture kind this program reads</source>
        <translation>文件&quot;%1&quot;不是%2图片：其内容不属于本程序能读取的任何图片种类</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is not a %2 picture: its content is %3</source>
        <translation>文件&quot;%1&quot;不是%2图片：其内容为%3图片</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is not a picture of a decoded kind</source>
        <translation>文件&quot;%1&quot;不是可解码种类的图片</translation>
    </message>
    <message>
        <source>The %1 picture &quot;%2&quot; cannot be read: %3</source>
        <translation>无法读取%1图片&quot;%2&quot;：%3</translation>
    </message>
    <message>
        <source>The %1 picture &quot;%2&quot; cannot be read</source>
        <translation>无法读取%1图片&quot;%2&quot;</translation>
    </message>
    <message>
        <source>The PNG picture &quot;%1&quot; is damaged: %2</source>
        <translation>PNG图片&quot;%1&quot;已损坏：%2</translation>
    </message>
    <message>
        <source>The PNG picture &quot;%1&quot; has no palette</source>
        <translation>PNG图片&quot;%1&quot;没有调色板</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; has no pixels</source>
        <translation>图片&quot;%1&quot;没有像素</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; is too large (%2 x %3 pixels; at most %4 pixels are accepted)</source>
        <translation>图片&quot;%1&quot;太大（%2 x %3像素；最多接受%4像素）</translation>
    </message>
    <message>
        <source>JPEG image is too large: %1 x %2 pixels, more than %3</source>
        <translation>JPEG图片太大：%1 x %2像素，超过%3像素</translation>
    </message>
    <message>
        <source>The picture&apos;s samples cannot be drawn</source>
        <translation>无法绘制图片的采样数据</translation>
    </message>
    <message>
        <source>a PDF document</source>
        <translation>PDF文档</translation>
    </message>
    <message>
        <source>a PostScript document</source>
        <translation>PostScript文档</translation>
    </message>
    <message>
        <source>an EMF metafile</source>
        <translation>EMF图元文件</translation>
    </message>
    <message>
        <source>a WMF metafile</source>
        <translation>WMF图元文件</translation>
    </message>
    <message>
        <source>a ZIP archive (or an office document)</source>
        <translation>ZIP压缩包（或办公文档）</translation>
    </message>
    <message>
        <source>a gzip archive</source>
        <translation>gzip压缩包</translation>
    </message>
    <message>
        <source>a program</source>
        <translation>程序</translation>
    </message>
    <message>
        <source>an SVG drawing</source>
        <translation>SVG图形</translation>
    </message>
    <message>
        <source>an XML document</source>
        <translation>XML文档</translation>
    </message>
    <message>
        <source>a web page</source>
        <translation>网页</translation>
    </message>
    <message>
        <source>text</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>%1; the file is empty</source>
        <translation>%1；该文件是空的</translation>
    </message>
    <message>
        <source>%1; the file is %2, a kind that cannot be converted</source>
        <translation>%1；该文件是%2，无法转换这种文件</translation>
    </message>
</context>
</TS>
