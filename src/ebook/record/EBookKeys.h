#pragma once
// The keys of the e-book record's property dictionary. Frozen: records are
// serialised under these names (book packages, property lists handed to the
// citation engine), and the Dublin Core keys among them double as the names
// of the Dublin Core elements (the mapping relies on that).

#include <QLatin1String>

namespace ZNTEBookLib {

inline constexpr QLatin1String kKeyTitle{"title"};
inline constexpr QLatin1String kKeyType{"type"};
inline constexpr QLatin1String kKeySubject{"subject"};
inline constexpr QLatin1String kKeyLocation{"location"};
inline constexpr QLatin1String kKeyDescription{"description"};
inline constexpr QLatin1String kKeyPublisher{"publisher"};
inline constexpr QLatin1String kKeyDate{"date"};
inline constexpr QLatin1String kKeyLanguage{"language"};
inline constexpr QLatin1String kKeyAudience{"audience"};
inline constexpr QLatin1String kKeyAccrualPolicy{"accrualpolicy"};
inline constexpr QLatin1String kKeyAccrualPeriodicity{"accrualperiodicity"};
inline constexpr QLatin1String kKeySource{"source"};
inline constexpr QLatin1String kKeyArchiveConsumer{"archConsumer"};
inline constexpr QLatin1String kKeySeries{"series"};
inline constexpr QLatin1String kKeySeriesIndex{"seriesIdx"};
inline constexpr QLatin1String kKeyRating{"rating"};
inline constexpr QLatin1String kKeyCoverURL{"coverURL"};
inline constexpr QLatin1String kKeyCitationData{"citrawdata"};
inline constexpr QLatin1String kKeyCover{"cover"};
inline constexpr QLatin1String kKeyCreator{"creator"};
inline constexpr QLatin1String kKeyCreatorSort{"creatorsort"};
inline constexpr QLatin1String kKeyIdentifier{"identifier"};
inline constexpr QLatin1String kKeyRightsHolder{"rightsholder"};
inline constexpr QLatin1String kKeyKeywords{"keywords"};
inline constexpr QLatin1String kKeyAnnotations{"annotations"};
inline constexpr QLatin1String kKeyPagesCount{"pagescount"};
inline constexpr QLatin1String kKeyContainerFormat{"containerFormat"};
inline constexpr QLatin1String kKeyMetadataSourceType{"metaDataSourceType"};

// Document statistics that the text-document records add.
inline constexpr QLatin1String kKeyWordsCount{"wordscount"};
inline constexpr QLatin1String kKeyParagraphsCount{"paragraphsscount"};
inline constexpr QLatin1String kKeyCharsCount{"charscount"};
inline constexpr QLatin1String kKeyImagesCount{"imagscount"};

// Values of "metaDataSourceType" set in this library.
inline constexpr QLatin1String kSourceTypeOPFFile{"OPFFILE"};
inline constexpr QLatin1String kSourceTypeMultiSource{"MULTISRC"};
inline constexpr QLatin1String kSourceTypeFile{"FILE"};

} // namespace ZNTEBookLib
