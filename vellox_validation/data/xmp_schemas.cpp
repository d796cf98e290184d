/*
 * Holds the predefined XMP property and structured-type tables as constant data. Both property
 * tables are newline-separated strings in which each entry reads {namespace URI}property=type, and
 * the type may carry a bag, seq, alt or lang alt prefix. A type token that is not a simple value
 * type names an entry of structured_types by its first string, for example "bag font" or "seq
 * colorant". Each structured type lists its fields as pairs of field name and type token. The
 * three accessors return views of this static storage, so the results stay valid for the whole run
 * and never need to be freed.
 */
#include "vellox_validation/data/xmp_schemas.hpp"

namespace vellox::data {
namespace {

// XMP 2005 and later: pdfaid:corr, xmp:Label and Rating, the paged-text
// fonts, colorants and plate names, Dynamic Media, Camera Raw, the EXIF
// auxiliary schema, and the retyped Photoshop and EXIF properties.
constexpr std::string_view pdfa23_table =
    "{http://www.aiim.org/pdfa/ns/id/}corr=text\n"
    "{http://ns.adobe.com/xap/1.0/}Label=text\n"
    "{http://ns.adobe.com/xap/1.0/}Rating=real\n"
    "{http://ns.adobe.com/xap/1.0/t/pg/}Fonts=bag font\n"
    "{http://ns.adobe.com/xap/1.0/t/pg/}Colorants=seq colorant\n"
    "{http://ns.adobe.com/xap/1.0/t/pg/}PlateNames=seq text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}projectRef=projectlink\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoFrameRate=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoFrameSize=dimensions\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoPixelAspectRatio=rational\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoAlphaUnityIsTransparent=boolean\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoAlphaPremultipleColor=colorant\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoCompressor=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}audioSampleRate=integer\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}audioCompressor=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}speakerPlacement=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}fileDataRate=rational\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}tapeName=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}altTapeName=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}startTimecode=timecode\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}altTimecode=timecode\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}duration=time\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}scene=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}shotName=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}shotDate=date\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}shotLocation=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}logComment=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}markers=seq marker\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}contributedMedia=bag media\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}absPeakAudioFilePath=uri\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}relativePeakAudioFilePath=uri\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoModDate=date\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}audioModDate=date\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}metadataModDate=date\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}artist=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}album=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}trackNumber=integer\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}genre=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}copyright=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}releaseDate=date\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}composer=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}engineer=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}tempo=real\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}instrument=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}introTime=time\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}outCue=time\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}relativeTimestamp=time\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}loop=boolean\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}numberOfBeats=real\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}timeScaleParams=timescalestretch\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}resampleParams=resamplestretch\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}beatSpliceParams=beatsplicestretch\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoPixelDepth=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoColorSpace=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoAlphaMode=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}videoFieldOrder=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}pullDown=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}audioSampleType=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}audioChannelType=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}key=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}stretchMode=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}timeSignature=text\n"
    "{http://ns.adobe.com/xmp/1.0/DynamicMedia/}scaleType=text\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}AutoBrightness=boolean\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}AutoContrast=boolean\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}AutoExposure=boolean\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}AutoShadows=boolean\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}BlueHue=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}BlueSaturation=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}Brightness=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}CameraProfile=text\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}ChromaticAberrationB=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}ChromaticAberrationR=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}ColorNoiseReduction=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}Contrast=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}CropTop=real\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}CropLeft=real\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}CropBottom=real\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}CropRight=real\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}CropAngle=real\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}CropWidth=real\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}CropHeight=real\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}CropUnits=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}Exposure=real\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}GreenHue=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}GreenSaturation=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}HasCrop=boolean\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}HasSettings=boolean\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}LuminanceSmoothing=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}RawFileName=text\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}RedHue=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}RedSaturation=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}Saturation=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}Shadows=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}ShadowTint=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}Sharpness=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}Temperature=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}Tint=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}ToneCurveName=text\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}Version=text\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}VignetteAmount=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}VignetteMidpoint=integer\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}WhiteBalance=text\n"
    "{http://ns.adobe.com/camera-raw-settings/1.0/}ToneCurve=seq text\n"
    "{http://ns.adobe.com/exif/1.0/aux/}Lens=text\n"
    "{http://ns.adobe.com/exif/1.0/aux/}SerialNumber=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}SupplementalCategories=bag text\n"
    "{http://ns.adobe.com/exif/1.0/}ExifVersion=text\n"
    "{http://ns.adobe.com/exif/1.0/}FlashpixVersion=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSMeasureMode=text\n";

// XMP 2004, the schemas of ISO 19005-1 6.7.2.
constexpr std::string_view common_table =
    "{http://ns.adobe.com/exif/1.0/}ApertureValue=rational\n"
    "{http://ns.adobe.com/exif/1.0/}BrightnessValue=rational\n"
    "{http://ns.adobe.com/exif/1.0/}CFAPattern=cfapattern\n"
    "{http://ns.adobe.com/exif/1.0/}ColorSpace=integer\n"
    "{http://ns.adobe.com/exif/1.0/}ComponentsConfiguration=seq integer\n"
    "{http://ns.adobe.com/exif/1.0/}CompressedBitsPerPixel=rational\n"
    "{http://ns.adobe.com/exif/1.0/}Contrast=integer\n"
    "{http://ns.adobe.com/exif/1.0/}CustomRendered=integer\n"
    "{http://ns.adobe.com/exif/1.0/}DateTimeDigitized=date\n"
    "{http://ns.adobe.com/exif/1.0/}DateTimeOriginal=date\n"
    "{http://ns.adobe.com/exif/1.0/}DeviceSettingDescription=devicesettings\n"
    "{http://ns.adobe.com/exif/1.0/}DigitalZoomRatio=rational\n"
    "{http://ns.adobe.com/exif/1.0/}ExifVersion=text\n"
    "{http://ns.adobe.com/exif/1.0/}ExposureBiasValue=rational\n"
    "{http://ns.adobe.com/exif/1.0/}ExposureIndex=rational\n"
    "{http://ns.adobe.com/exif/1.0/}ExposureMode=integer\n"
    "{http://ns.adobe.com/exif/1.0/}ExposureProgram=integer\n"
    "{http://ns.adobe.com/exif/1.0/}ExposureTime=rational\n"
    "{http://ns.adobe.com/exif/1.0/}FNumber=rational\n"
    "{http://ns.adobe.com/exif/1.0/}FileSource=integer\n"
    "{http://ns.adobe.com/exif/1.0/}Flash=flash\n"
    "{http://ns.adobe.com/exif/1.0/}FlashEnergy=rational\n"
    "{http://ns.adobe.com/exif/1.0/}FlashpixVersion=text\n"
    "{http://ns.adobe.com/exif/1.0/}FocalLength=rational\n"
    "{http://ns.adobe.com/exif/1.0/}FocalLengthIn35mmFilm=integer\n"
    "{http://ns.adobe.com/exif/1.0/}FocalPlaneResolutionUnit=integer\n"
    "{http://ns.adobe.com/exif/1.0/}FocalPlaneXResolution=rational\n"
    "{http://ns.adobe.com/exif/1.0/}FocalPlaneYResolution=rational\n"
    "{http://ns.adobe.com/exif/1.0/}GPSAltitude=rational\n"
    "{http://ns.adobe.com/exif/1.0/}GPSAltitudeRef=integer\n"
    "{http://ns.adobe.com/exif/1.0/}GPSAreaInformation=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSDOP=rational\n"
    "{http://ns.adobe.com/exif/1.0/}GPSDestBearing=rational\n"
    "{http://ns.adobe.com/exif/1.0/}GPSDestBearingRef=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSDestDistance=rational\n"
    "{http://ns.adobe.com/exif/1.0/}GPSDestDistanceRef=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSDestLatitude=gpscoordinate\n"
    "{http://ns.adobe.com/exif/1.0/}GPSDestLongitude=gpscoordinate\n"
    "{http://ns.adobe.com/exif/1.0/}GPSDifferential=integer\n"
    "{http://ns.adobe.com/exif/1.0/}GPSImgDirection=rational\n"
    "{http://ns.adobe.com/exif/1.0/}GPSImgDirectionRef=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSLatitude=gpscoordinate\n"
    "{http://ns.adobe.com/exif/1.0/}GPSLongitude=gpscoordinate\n"
    "{http://ns.adobe.com/exif/1.0/}GPSMapDatum=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSMeasureMode=integer\n"
    "{http://ns.adobe.com/exif/1.0/}GPSProcessingMethod=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSSatellites=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSSpeed=rational\n"
    "{http://ns.adobe.com/exif/1.0/}GPSSpeedRef=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSStatus=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSTimeStamp=date\n"
    "{http://ns.adobe.com/exif/1.0/}GPSTrack=rational\n"
    "{http://ns.adobe.com/exif/1.0/}GPSTrackRef=text\n"
    "{http://ns.adobe.com/exif/1.0/}GPSVersionID=text\n"
    "{http://ns.adobe.com/exif/1.0/}GainControl=integer\n"
    "{http://ns.adobe.com/exif/1.0/}ISOSpeedRatings=seq integer\n"
    "{http://ns.adobe.com/exif/1.0/}ImageUniqueID=text\n"
    "{http://ns.adobe.com/exif/1.0/}LightSource=integer\n"
    "{http://ns.adobe.com/exif/1.0/}MakerNote=text\n"
    "{http://ns.adobe.com/exif/1.0/}MaxApertureValue=rational\n"
    "{http://ns.adobe.com/exif/1.0/}MeteringMode=integer\n"
    "{http://ns.adobe.com/exif/1.0/}OECF=oecf/sfr\n"
    "{http://ns.adobe.com/exif/1.0/}PixelXDimension=integer\n"
    "{http://ns.adobe.com/exif/1.0/}PixelYDimension=integer\n"
    "{http://ns.adobe.com/exif/1.0/}RelatedSoundFile=text\n"
    "{http://ns.adobe.com/exif/1.0/}Saturation=integer\n"
    "{http://ns.adobe.com/exif/1.0/}SceneCaptureType=integer\n"
    "{http://ns.adobe.com/exif/1.0/}SceneType=integer\n"
    "{http://ns.adobe.com/exif/1.0/}SensingMethod=integer\n"
    "{http://ns.adobe.com/exif/1.0/}Sharpness=integer\n"
    "{http://ns.adobe.com/exif/1.0/}ShutterSpeedValue=rational\n"
    "{http://ns.adobe.com/exif/1.0/}SpatialFrequencyResponse=oecf/sfr\n"
    "{http://ns.adobe.com/exif/1.0/}SpectralSensitivity=text\n"
    "{http://ns.adobe.com/exif/1.0/}SubjectArea=seq integer\n"
    "{http://ns.adobe.com/exif/1.0/}SubjectDistance=rational\n"
    "{http://ns.adobe.com/exif/1.0/}SubjectDistanceRange=integer\n"
    "{http://ns.adobe.com/exif/1.0/}SubjectLocation=seq integer\n"
    "{http://ns.adobe.com/exif/1.0/}UserComment=lang alt\n"
    "{http://ns.adobe.com/exif/1.0/}WhiteBalance=integer\n"
    "{http://ns.adobe.com/pdf/1.3/}Keywords=text\n"
    "{http://ns.adobe.com/pdf/1.3/}PDFVersion=text\n"
    "{http://ns.adobe.com/pdf/1.3/}Producer=agentname\n"
    "{http://ns.adobe.com/photoshop/1.0/}AuthorsPosition=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}CaptionWriter=propername\n"
    "{http://ns.adobe.com/photoshop/1.0/}Category=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}City=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}Country=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}Credit=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}DateCreated=date\n"
    "{http://ns.adobe.com/photoshop/1.0/}Headline=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}Instructions=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}Source=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}State=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}SupplementalCategories=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}TransmissionReference=text\n"
    "{http://ns.adobe.com/photoshop/1.0/}Urgency=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}Artist=propername\n"
    "{http://ns.adobe.com/tiff/1.0/}BitsPerSample=seq integer\n"
    "{http://ns.adobe.com/tiff/1.0/}Compression=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}Copyright=lang alt\n"
    "{http://ns.adobe.com/tiff/1.0/}DateTime=date\n"
    "{http://ns.adobe.com/tiff/1.0/}ImageDescription=lang alt\n"
    "{http://ns.adobe.com/tiff/1.0/}ImageLength=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}ImageWidth=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}Make=propername\n"
    "{http://ns.adobe.com/tiff/1.0/}Model=propername\n"
    "{http://ns.adobe.com/tiff/1.0/}Orientation=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}PhotometricInterpretation=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}PlanarConfiguration=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}PrimaryChromaticities=seq rational\n"
    "{http://ns.adobe.com/tiff/1.0/}ReferenceBlackWhite=seq rational\n"
    "{http://ns.adobe.com/tiff/1.0/}ResolutionUnit=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}SamplesPerPixel=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}Software=agentname\n"
    "{http://ns.adobe.com/tiff/1.0/}TransferFunction=seq integer\n"
    "{http://ns.adobe.com/tiff/1.0/}WhitePoint=seq rational\n"
    "{http://ns.adobe.com/tiff/1.0/}XResolution=rational\n"
    "{http://ns.adobe.com/tiff/1.0/}YCbCrCoefficients=seq rational\n"
    "{http://ns.adobe.com/tiff/1.0/}YCbCrPositioning=integer\n"
    "{http://ns.adobe.com/tiff/1.0/}YCbCrSubSampling=seq integer\n"
    "{http://ns.adobe.com/tiff/1.0/}YResolution=rational\n"
    "{http://ns.adobe.com/xap/1.0/bj/}JobRef=bag job\n"
    "{http://ns.adobe.com/xap/1.0/mm/}DerivedFrom=resourceref\n"
    "{http://ns.adobe.com/xap/1.0/mm/}DocumentID=uri\n"
    "{http://ns.adobe.com/xap/1.0/mm/}History=seq resourceevent\n"
    "{http://ns.adobe.com/xap/1.0/mm/}InstanceID=uri\n"
    "{http://ns.adobe.com/xap/1.0/mm/}LastURL=url\n"
    "{http://ns.adobe.com/xap/1.0/mm/}ManageTo=uri\n"
    "{http://ns.adobe.com/xap/1.0/mm/}ManageUI=uri\n"
    "{http://ns.adobe.com/xap/1.0/mm/}ManagedFrom=resourceref\n"
    "{http://ns.adobe.com/xap/1.0/mm/}Manager=agentname\n"
    "{http://ns.adobe.com/xap/1.0/mm/}ManagerVariant=text\n"
    "{http://ns.adobe.com/xap/1.0/mm/}RenditionClass=renditionclass\n"
    "{http://ns.adobe.com/xap/1.0/mm/}RenditionOf=resourceref\n"
    "{http://ns.adobe.com/xap/1.0/mm/}RenditionParams=text\n"
    "{http://ns.adobe.com/xap/1.0/mm/}SaveID=integer\n"
    "{http://ns.adobe.com/xap/1.0/mm/}VersionID=text\n"
    "{http://ns.adobe.com/xap/1.0/mm/}Versions=seq version\n"
    "{http://ns.adobe.com/xap/1.0/rights/}Certificate=url\n"
    "{http://ns.adobe.com/xap/1.0/rights/}Marked=boolean\n"
    "{http://ns.adobe.com/xap/1.0/rights/}Owner=bag propername\n"
    "{http://ns.adobe.com/xap/1.0/rights/}UsageTerms=lang alt\n"
    "{http://ns.adobe.com/xap/1.0/rights/}WebStatement=url\n"
    "{http://ns.adobe.com/xap/1.0/t/pg/}MaxPageSize=dimensions\n"
    "{http://ns.adobe.com/xap/1.0/t/pg/}NPages=integer\n"
    "{http://ns.adobe.com/xap/1.0/}Advisory=bag text\n"
    "{http://ns.adobe.com/xap/1.0/}BaseURL=url\n"
    "{http://ns.adobe.com/xap/1.0/}CreateDate=date\n"
    "{http://ns.adobe.com/xap/1.0/}CreatorTool=agentname\n"
    "{http://ns.adobe.com/xap/1.0/}Identifier=bag text\n"
    "{http://ns.adobe.com/xap/1.0/}MetadataDate=date\n"
    "{http://ns.adobe.com/xap/1.0/}ModifyDate=date\n"
    "{http://ns.adobe.com/xap/1.0/}Nickname=text\n"
    "{http://ns.adobe.com/xap/1.0/}Thumbnails=alt thumbnail\n"
    "{http://purl.org/dc/elements/1.1/}contributor=bag propername\n"
    "{http://purl.org/dc/elements/1.1/}coverage=text\n"
    "{http://purl.org/dc/elements/1.1/}creator=seq propername\n"
    "{http://purl.org/dc/elements/1.1/}date=seq date\n"
    "{http://purl.org/dc/elements/1.1/}description=lang alt\n"
    "{http://purl.org/dc/elements/1.1/}format=mimetype\n"
    "{http://purl.org/dc/elements/1.1/}identifier=text\n"
    "{http://purl.org/dc/elements/1.1/}language=bag locale\n"
    "{http://purl.org/dc/elements/1.1/}publisher=bag propername\n"
    "{http://purl.org/dc/elements/1.1/}relation=bag text\n"
    "{http://purl.org/dc/elements/1.1/}rights=lang alt\n"
    "{http://purl.org/dc/elements/1.1/}source=text\n"
    "{http://purl.org/dc/elements/1.1/}subject=bag text\n"
    "{http://purl.org/dc/elements/1.1/}title=lang alt\n"
    "{http://purl.org/dc/elements/1.1/}type=bag text\n"
    "{http://www.aiim.org/pdfa/ns/id/}amd=text\n"
    "{http://www.aiim.org/pdfa/ns/id/}conformance=text\n"
    "{http://www.aiim.org/pdfa/ns/id/}part=integer\n";

// The field types use the same tokens as the property tables, "url" and "text" here. The list
// belongs to the "job" entry, which the common table reaches through xmpBJ JobRef=bag job.
constexpr XmpStructField job_fields[] = {
    {"name", "text"}, {"url", "url"}, {"id", "text"}
};
// The list for the "font" type, which pdfa23_table names as "bag font" for the paged-text Fonts
// property. childFontFiles is itself an array, "seq text", so a field type can carry the same
// container prefix as a property type.
constexpr XmpStructField font_fields[] = {
    {"fontName", "text"}, {"fontFamily", "text"}, {"fontFace", "text"}, {"fontType", "text"},
    {"versionString", "text"}, {"composite", "boolean"}, {"fontFileName", "text"}, {"childFontFiles", "seq text"}
};
// The list for the "dimensions" type, used by MaxPageSize in the common table and videoFrameSize
// in pdfa23_table. The order h, unit, w is neither alphabetical nor declaration order, so a lookup
// into this list cannot rely on sorting.
constexpr XmpStructField dimensions_fields[] = {
    {"h", "real"}, {"unit", "text"}, {"w", "real"}
};
// The list for the "resourceevent" type. History in the common table names it as "seq
// resourceevent", and version_fields reuses it as the type of its event field, so one structured
// type can nest inside another.
constexpr XmpStructField resourceevent_fields[] = {
    {"softwareAgent", "agentname"}, {"action", "text"}, {"instanceID", "uri"}, {"parameters", "text"},
    {"when", "date"}
};
// The list for the "resourceref" type, used by DerivedFrom, ManagedFrom and RenditionOf.
// renditionClass refers to the "renditionclass" token, which is not an entry of structured_types.
// Like other non-structured tokens, it is read as a value type.
constexpr XmpStructField resourceref_fields[] = {
    {"managerVariant", "text"}, {"manageUI", "uri"}, {"versionID", "text"}, {"instanceID", "uri"},
    {"manager", "agentname"}, {"renditionParams", "text"}, {"manageTo", "uri"}, {"documentID", "uri"},
    {"renditionClass", "renditionclass"}
};
// The list for the "version" type. The event field takes the "resourceevent" structure, so
// validating a Versions item means descending into that structure's fields as well.
constexpr XmpStructField version_fields[] = {
    {"comments", "text"}, {"modifyDate", "date"}, {"event", "resourceevent"}, {"version", "text"},
    {"modifier", "propername"}
};
// The list for the "thumbnail" type, which Thumbnails names as "alt thumbnail". Its namespace in
// structured_types ends in g/img/, not in the sType form the first entries use.
constexpr XmpStructField thumbnail_fields[] = {
    {"width", "integer"}, {"format", "text"}, {"image", "text"}, {"height", "integer"}
};
// The list for the "colorant" type, used by Colorants and videoAlphaPremultipleColor. The names
// are case-sensitive, and the single letters differ in type: L is real while A and B are integer.
// Any matcher therefore compares exact names and cannot fold case.
constexpr XmpStructField colorant_fields[] = {
    {"swatchName", "text"}, {"mode", "text"}, {"type", "text"}, {"cyan", "real"}, {"magenta", "real"},
    {"yellow", "real"}, {"black", "real"}, {"red", "integer"}, {"green", "integer"}, {"blue", "integer"},
    {"L", "real"}, {"A", "integer"}, {"B", "integer"}
};
// The list for the "time" type. DynamicMedia duration, introTime, outCue and relativeTimestamp use
// it, as do fields of media and beatsplicestretch.
constexpr XmpStructField time_fields[] = {
    {"value", "integer"}, {"scale", "rational"}
};
// The list for the "timecode" type, used by startTimecode and altTimecode. Both of its fields are
// plain text.
constexpr XmpStructField timecode_fields[] = {
    {"timeValue", "text"}, {"timeFormat", "text"}
};
// The list for the "media" type, which contributedMedia names as "bag media". startTime and
// duration nest the "time" structure.
constexpr XmpStructField media_fields[] = {
    {"path", "uri"}, {"track", "text"}, {"startTime", "time"}, {"duration", "time"}, {"managed", "boolean"},
    {"webStatement", "uri"}
};
// The list for the "marker" type, used through "seq marker". Its startTime and duration use the
// token "any", which matches no entry of structured_types, so this table does not tie them to one
// type.
constexpr XmpStructField marker_fields[] = {
    {"startTime", "any"}, {"duration", "any"}, {"comment", "text"}, {"name", "text"}, {"location", "uri"},
    {"target", "text"}, {"type", "text"}
};
// The list for the "projectlink" type, the type of DynamicMedia projectRef.
constexpr XmpStructField projectlink_fields[] = {
    {"path", "uri"}, {"type", "text"}
};
// The list for the "beatsplicestretch" type, used by beatSpliceParams. riseInTimeDuration nests
// the "time" structure.
constexpr XmpStructField beatsplicestretch_fields[] = {
    {"useFileBeatsMarker", "boolean"}, {"riseInDecibel", "real"}, {"riseInTimeDuration", "time"}
};
// The list for the "resamplestretch" type, used by resampleParams. It has a single field.
constexpr XmpStructField resamplestretch_fields[] = {
    {"quality", "text"}
};
// The list for the "timescalestretch" type, used by timeScaleParams.
constexpr XmpStructField timescalestretch_fields[] = {
    {"frameSize", "real"}, {"frameOverlappingPercentage", "real"}, {"quality", "text"}
};
// The list for the "flash" type, the type of EXIF Flash in the common table. Function, Return and
// the other field names start with capitals like the EXIF property names, and they are matched
// exactly.
constexpr XmpStructField flash_fields[] = {
    {"Function", "boolean"}, {"Return", "text"}, {"RedEyeMode", "boolean"}, {"Fired", "boolean"}, {"Mode", "text"}
};
// The list shared by OECF and SpatialFrequencyResponse, both typed "oecf/sfr". The slash is part
// of the token, so the token is compared as a whole string and not split.
constexpr XmpStructField oecf_sfr_fields[] = {
    {"Names", "seq text"}, {"Values", "seq rational"}, {"Columns", "integer"}, {"Rows", "integer"}
};
// The list for the "cfapattern" type, the type of EXIF CFAPattern.
constexpr XmpStructField cfapattern_fields[] = {
    {"Values", "seq integer"}, {"Columns", "integer"}, {"Rows", "integer"}
};
// The list for the "devicesettings" type, the type of EXIF DeviceSettingDescription. It is the
// last of the field lists.
constexpr XmpStructField devicesettings_fields[] = {
    {"Columns", "integer"}, {"Settings", "seq text"}, {"Rows", "integer"}
};

// Each entry gives the type token used in the property tables, the namespace URI of its fields,
// and its field list. Several DynamicMedia and EXIF types share one namespace URI, so only the
// first string tells entries apart. A property type resolves by matching its token after the
// container prefix, for example "seq marker" resolves to "marker".
constexpr XmpStructuredType structured_types[] = {
    {"job", "http://ns.adobe.com/xap/1.0/sType/Job#", job_fields},
    {"font", "http://ns.adobe.com/xap/1.0/sType/Font#", font_fields},
    {"dimensions", "http://ns.adobe.com/xap/1.0/sType/Dimensions#", dimensions_fields},
    {"resourceevent", "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#", resourceevent_fields},
    {"resourceref", "http://ns.adobe.com/xap/1.0/sType/ResourceRef#", resourceref_fields},
    {"version", "http://ns.adobe.com/xap/1.0/sType/Version#", version_fields},
    {"thumbnail", "http://ns.adobe.com/xap/1.0/g/img/", thumbnail_fields},
    {"colorant", "http://ns.adobe.com/xap/1.0/g/", colorant_fields},
    {"time", "http://ns.adobe.com/xmp/1.0/DynamicMedia/", time_fields},
    {"timecode", "http://ns.adobe.com/xmp/1.0/DynamicMedia/", timecode_fields},
    {"media", "http://ns.adobe.com/xmp/1.0/DynamicMedia/", media_fields},
    {"marker", "http://ns.adobe.com/xmp/1.0/DynamicMedia/", marker_fields},
    {"projectlink", "http://ns.adobe.com/xmp/1.0/DynamicMedia/", projectlink_fields},
    {"beatsplicestretch", "http://ns.adobe.com/xmp/1.0/DynamicMedia/", beatsplicestretch_fields},
    {"resamplestretch", "http://ns.adobe.com/xmp/1.0/DynamicMedia/", resamplestretch_fields},
    {"timescalestretch", "http://ns.adobe.com/xmp/1.0/DynamicMedia/", timescalestretch_fields},
    {"flash", "http://ns.adobe.com/exif/1.0/", flash_fields},
    {"oecf/sfr", "http://ns.adobe.com/exif/1.0/", oecf_sfr_fields},
    {"cfapattern", "http://ns.adobe.com/exif/1.0/", cfapattern_fields},
    {"devicesettings", "http://ns.adobe.com/exif/1.0/", devicesettings_fields},
};

}  // namespace

// Returns the XMP 2005 additions that the table's comment lists. ExifVersion and FlashpixVersion
// appear here with the same text type as in the common table. GPSMeasureMode and
// SupplementalCategories appear with different types, integer against text and text against bag
// text, so a reader that combines both tables gets two entries for those keys and must pick one.
std::string_view predefined_xmp_properties_pdfa23() { return pdfa23_table; }
// Returns the XMP 2004 table. Its entries are grouped by namespace and ordered by property name
// within each group, and every entry, the last included, ends in a newline.
std::string_view predefined_xmp_properties_common() { return common_table; }
// Returns a view of the twenty structured types in declaration order. The order has no sorting, so
// searching it by name means a linear scan.
std::span<const XmpStructuredType> predefined_xmp_structured_types() { return structured_types; }

}  // namespace vellox::data
